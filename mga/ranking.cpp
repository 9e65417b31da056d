#include "mga/Island.h"

#include <algorithm>

namespace ozv {

// The archive keeps the eliteSize best individuals the island has produced so far: the best
// of the old archive together with this generation's best. Its members are never evaluated
// again; each keeps the fitness it had when it entered.
void Island::rankAndKeepElite() {
    std::vector<Individual> candidates(elite);
    std::sort(population.begin(), population.end(), isBetter);
    if (eliteSize == 0) {
        bestIndividual = population.front();
        bestFitness = bestIndividual.fitness;
        return;
    }
    candidates.insert(candidates.end(), population.begin(), population.begin() + eliteSize);
    std::sort(candidates.begin(), candidates.end(), isBetter);
    for (int j = 0; j < eliteSize; ++j) {
        elite[j] = candidates[j];
        population.push_back(candidates[j]);
    }
    bestIndividual = elite.front();
    bestFitness = bestIndividual.fitness;
}

}  // namespace ozv
