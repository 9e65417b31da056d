#pragma once

#include <cstdint>

namespace ozv {

// The kit's random stream, drawn in the library: a 64-bit state that advances by
// 0x9E3779B97F4A7C15 per draw, the fixed mix, and the top 53 bits scaled by 2^-53. For one
// seed it gives bit for bit the doubles of the kit's SplitMix64.nextDouble(), since both use
// only 64-bit wrap-around arithmetic and an exact conversion.
struct SplitMix64 {
    std::uint64_t state;

    explicit SplitMix64(std::uint64_t seed) : state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A double in [0, 1).
    double nextDouble() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

}  // namespace ozv
