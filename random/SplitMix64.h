#pragma once

#include <cstdint>

namespace ozv {

// The kit's random stream, drawn in the library: a 64-bit state that advances by
// 0x9E3779B97F4A7C15 per draw, the fixed mix, and the top 53 bits scaled by 2^-53. For one
// seed it gives bit for bit the doubles of the kit's SplitMix64.nextDouble(), since both use
// only 64-bit wrap-around arithmetic and an exact conversion.
//
// The state after n draws is seed + n * increment, so the stream can be moved to any of its
// draws at no cost, forward or back, and the number of draws between two states is known.
struct SplitMix64 {
    static constexpr std::uint64_t increment = 0x9E3779B97F4A7C15ULL;

    std::uint64_t state;

    explicit constexpr SplitMix64(std::uint64_t seed) : state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state += increment);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A double in [0, 1).
    double nextDouble() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // The stream n draws further on, as if n numbers had been drawn.
    constexpr void skip(std::uint64_t n) { state += n * increment; }

    // How many draws lead from origin's state to this one.
    constexpr std::uint64_t drawsSince(const SplitMix64& origin) const { return (state - origin.state) * inverseIncrement(); }

private:
    // The increment is odd, so it has an inverse modulo 2^64; Newton's iteration doubles the
    // bits that are right with every step, starting from 3 right bits.
    static constexpr std::uint64_t inverseIncrement() {
        std::uint64_t inverse = increment;
        for (int step = 0; step < 5; ++step) inverse *= 2 - increment * inverse;
        return inverse;
    }
};

static_assert(SplitMix64(SplitMix64::increment).drawsSince(SplitMix64(0)) == 1);

}  // namespace ozv
