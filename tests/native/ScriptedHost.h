#pragma once

// The engine's host for the engine tests: a random stream and a fitness function in C++, no
// JNI. It logs every call, can fail on purpose at a planned call, and drives whole runs of the
// engine. Also the small builders for scripted streams and individuals that the tests share.

#include "HostCall.h"
#include "Settings.h"
#include "mga/Host.h"
#include "mga/Individual.h"
#include "mga/RandomSource.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace scripted {

// What the scripted host throws when it fails on purpose: no standard exception, so that no
// handler for one can swallow it on its way through the engine.
struct HostFailure {
    long draw;       // the host's draws so far, the failing one included
    int evaluation;  // the host's evaluations so far, the failing one included
};

class ScriptedHost final : public ozv::Host {
public:
    // randomNumber's value for the draw with this 0-based number.
    std::function<double(long draw)> randomStream = [](long) { return 0.0; };
    // evaluateGeneration's fitness values, one per design of the batch. Without one, every
    // design is worth 0.
    std::function<std::vector<double>(const std::vector<double>& batch)> objective;
    int variableCount = 1;    // doubles per design
    bool recordCalls = true;  // off for runs of millions of draws
    long throwAtDraw = 0;     // 1-based; this randomNumber throws HostFailure; 0: never
    int throwAtEvaluation = 0;

    std::vector<HostCall> calls;
    long draws = 0;
    int evaluations = 0;

    double randomNumber() override;
    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) override;
};

// A random source over a scripted host, as the engine has one.
struct Bench {
    ScriptedHost host;
    ozv::RandomSource random{&host};
};

// One whole run of the engine over the host, with arguments that must pass the engine's
// checks: the best design, or an empty vector when no design was better than -DBL_MAX.
std::vector<double> runEngine(ScriptedHost& host, const Settings& settings);
// The same run of the engine instantiated on ScriptedHost itself, whose calls bind directly.
std::vector<double> runEngineOnHostClass(ScriptedHost& host, const Settings& settings);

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

}  // namespace scripted
