#pragma once

#include "mga/Island.h"

#include <algorithm>

namespace ozv {

// The archive keeps the eliteSize best individuals the island has produced so far: the best
// of the old archive together with this generation's best. Its members are never evaluated
// again; each keeps the fitness it had when it entered.
template <typename HostType>
void BasicIsland<HostType>::rankAndKeepElite() {
    std::sort(population.begin(), population.end(), isBetter);
    if (eliteSize == 0) {
        bestIndividual = population.front();
        bestFitness = bestIndividual.fitness;
        return;
    }
    std::copy(elite.begin(), elite.end(), candidates.begin());
    std::copy_n(population.begin(), eliteSize, candidates.begin() + eliteSize);
    std::sort(candidates.begin(), candidates.end(), isBetter);
    std::copy_n(candidates.begin(), eliteSize, elite.begin());
    bestIndividual = elite.front();
    bestFitness = bestIndividual.fitness;
}

}  // namespace ozv
