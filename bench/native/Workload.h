#pragma once

#include <string>
#include <vector>

namespace ozv::bench {

// One optimisation the benchmarks run: Rastrigin on [-5.12, 5.12] in every variable.
struct Workload {
    std::string name;
    int variableCount = 10;
    int bitsPerVariable = 16;
    int populationSize = 50;
    int islandCount = 10;
    int generationCount = 200;
    double crossoverRate = 1.0;
    double mutationRate = 0.01;
    double migrationRate = 0.1;
    int migrationInterval = 5;
    int eliteSize = 1;
    double relativeTournamentSize = 0.5;

    int chromosomeLength() const { return variableCount * bitsPerVariable; }
    int migrantCount() const { return static_cast<int>(populationSize * migrationRate); }
    // As the engine sets it: truncated, and at least one entrant.
    int tournamentSize() const {
        const int size = static_cast<int>(populationSize * relativeTournamentSize);
        return size == 0 ? 1 : size;
    }
};

inline constexpr double lowerBound = -5.12;
inline constexpr double upperBound = 5.12;

// The standard workload W, then W with one quantity doubled at a time. The chromosome doubles
// twice over: with 32 bits a variable (the designs stay as they are) and with 20 variables
// (the designs double too).
inline std::vector<Workload> workloads() {
    const Workload w{.name = "W"};
    auto doubled = [&w](const char* name, auto change) {
        Workload variant = w;
        variant.name = name;
        change(variant);
        return variant;
    };
    return {
        w,
        doubled("population-x2", [](Workload& v) { v.populationSize *= 2; }),
        doubled("chromosome-x2", [](Workload& v) { v.bitsPerVariable *= 2; }),
        doubled("variables-x2", [](Workload& v) { v.variableCount *= 2; }),
        doubled("islands-x2", [](Workload& v) { v.islandCount *= 2; }),
        doubled("tournament-x2", [](Workload& v) { v.relativeTournamentSize *= 2; }),
        doubled("generations-x2", [](Workload& v) { v.generationCount *= 2; }),
    };
}

}  // namespace ozv::bench
