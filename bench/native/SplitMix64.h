#pragma once

#include <cstdint>

namespace ozv::bench {

// The in-process random stream of the benchmarks: splitmix64, one 64-bit state, a double in
// [0, 1) from the top 53 bits of each output.
struct SplitMix64 {
    std::uint64_t state;

    explicit SplitMix64(std::uint64_t seed) : state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    double nextDouble() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

}  // namespace ozv::bench
