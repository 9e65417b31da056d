#pragma once

namespace ozv {

// The thirteen arguments of one optimisation, in the order the host passes them. The arrays
// are the host's elements, borrowed for the call and only read; each holds variableCount
// entries.
struct RunArguments {
    int variableCount = 0;
    const double* lowerBounds = nullptr;
    const double* upperBounds = nullptr;
    const int* bitsPerVariable = nullptr;  // 0 … 32 bits per variable
    int populationSize = 0;                // individuals per island, at least 1
    int islandCount = 0;                   // at least 1
    double crossoverRate = 0.0;            // chance that a pair is crossed
    double mutationRate = 0.0;             // chance that one bit flips
    double migrationRate = 0.0;            // fraction of a population that emigrates
    int migrationInterval = 0;             // generations between migrations
    int generationCount = 0;               // at least 1
    int eliteSize = 0;                     // archive members per island, at least 0
    double relativeTournamentSize = 0.0;   // tournament entrants as a fraction of populationSize
};

}  // namespace ozv
