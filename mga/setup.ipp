#pragma once

#include "mga/MGA.h"

#include <cmath>
#include <cstdio>

namespace ozv {

template <typename HostType>
void BasicMGA<HostType>::setup(const RunArguments& arguments) {
    BasicIsland<HostType>& settings = templateIsland;
    settings.index = 0;
    settings.randomSource = &randomSource;
    settings.bitsPerVariable = arguments.bitsPerVariable;
    settings.variableCount = arguments.variableCount;
    settings.chromosomeLength = 0;
    for (int i = 0; i < arguments.variableCount; ++i) settings.chromosomeLength += arguments.bitsPerVariable[i];
    settings.lowerBounds = arguments.lowerBounds;

    // A field of b bits spans 2^b - 1 steps. A zero-width field divides by zero on purpose:
    // its design value is NaN, which the host sees.
    settings.resolution.assign(static_cast<std::size_t>(arguments.variableCount), 0.0);
    for (int i = 0; i < arguments.variableCount; ++i) {
        const double steps = std::ldexp(1.0, arguments.bitsPerVariable[i]) - 1.0;
        settings.resolution[i] = (arguments.upperBounds[i] - arguments.lowerBounds[i]) / steps;
    }

    settings.crossoverRate = arguments.crossoverRate;
    settings.mutationRate = arguments.mutationRate;
    settings.populationSize = arguments.populationSize;
    settings.eliteSize = arguments.eliteSize;

    // An archive larger than half the population would crowd out the generation's own
    // individuals, so it is cut back, and the host is told.
    const int half = arguments.populationSize / 2;
    if (arguments.eliteSize > half) {
        settings.eliteSize = half;
        std::printf("Elite Size adjusted to %d in MGA\n", half);
        std::fflush(stdout);
    }

    settings.tournamentSize = static_cast<int>(arguments.populationSize * arguments.relativeTournamentSize);
    if (settings.tournamentSize == 0) settings.tournamentSize = 1;

    migrationInterval = arguments.migrationInterval;
    settings.migrationRate = arguments.migrationRate;
    generationCount = arguments.generationCount;
    islandCount = arguments.islandCount;
    settings.crossoverPoints = 2;

    designBuffer.assign(static_cast<std::size_t>(arguments.variableCount * arguments.populationSize * arguments.islandCount), 0.0);
    fitnessBuffer.assign(static_cast<std::size_t>(arguments.populationSize * arguments.islandCount), 0.0);
    bestDesign.assign(static_cast<std::size_t>(arguments.variableCount), 0.0);
    bestFitness = -DBL_MAX;
}

}  // namespace ozv
