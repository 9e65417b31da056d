#pragma once

// What the engine-level tests share: a bridge and a random source over the fake host, and
// small builders for scripted random streams and individuals.

#include "FakeJni.h"
#include "jni/HostBridge.h"
#include "mga/Individual.h"
#include "random/RandomSource.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace fake {

// A random source bound to a bridge over the fake host, as the engine has one.
struct Bench {
    FakeJni jni;
    ozv::HostBridge bridge{jni.env(), jni.host(), 1};
    ozv::RandomSource random{&bridge};
};

inline std::function<double(long)> constant(double value) {
    return [value](long) { return value; };
}

// The values in order, then NaN, which no below() accepts and no rate comparison passes:
// a test that checks its draw count sees the overrun.
inline std::function<double(long)> sequence(std::vector<double> values) {
    return [values = std::move(values)](long draw) {
        return draw < static_cast<long>(values.size()) ? values[static_cast<std::size_t>(draw)]
                                                       : std::numeric_limits<double>::quiet_NaN();
    };
}

// A reproducible stream of doubles in [0, 1), 53 random bits each.
inline std::function<double(long)> seeded(std::uint64_t seed) {
    return [generator = std::mt19937_64(seed)](long) mutable {
        return static_cast<double>(generator() >> 11) * 0x1.0p-53;
    };
}

inline ozv::Individual individual(const std::string& bits, double fitness) {
    ozv::Individual result;
    for (char bit : bits) result.genes.push_back(bit == '1' ? 1 : 0);
    result.fitness = fitness;
    return result;
}

inline std::string bits(const ozv::Individual& individual) {
    std::string text;
    for (auto gene : individual.genes) text += gene ? '1' : '0';
    return text;
}

inline std::vector<double> fitnessOf(const std::vector<ozv::Individual>& individuals) {
    std::vector<double> values;
    for (const auto& individual : individuals) values.push_back(individual.fitness);
    return values;
}

}  // namespace fake
