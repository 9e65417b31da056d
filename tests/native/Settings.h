#pragma once

// The thirteen arguments of one optimisation, as a test writes them down: the same record
// drives a run through the engine over a scripted host and a call of the real entry point.

#include "mga/RunArguments.h"

#include <vector>

namespace scripted {

struct Settings {
    int variableCount = 2;
    std::vector<double> lowerBounds{1.0, 0.0};
    std::vector<double> upperBounds{5.0, 3.0};
    std::vector<int> bitsPerVariable{3, 2};
    int populationSize = 4;
    int islandCount = 2;
    double crossoverRate = 0.9;
    double mutationRate = 0.1;
    double migrationRate = 0.25;
    int migrationInterval = 2;
    int generationCount = 4;
    int eliteSize = 1;
    double relativeTournamentSize = 0.5;

    // The engine's arguments, pointing into this record's arrays.
    ozv::RunArguments arguments() const;
};

}  // namespace scripted
