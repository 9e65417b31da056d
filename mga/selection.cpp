#include "mga/Island.h"

namespace ozv {

// Each place goes to the best of tournamentSize entrants drawn with replacement from the
// whole pool, archive copies included. The winner is the first entrant that no later one
// beats, which is what sorting the entrants and taking the first would give, without copying
// every entrant.
void Island::tournamentSelect() {
    const int poolSize = static_cast<int>(population.size());
    for (Individual& place : nextPopulation) {
        const Individual* winner = &population[randomSource->below(poolSize)];
        for (int entrant = 1; entrant < tournamentSize; ++entrant) {
            const Individual& challenger = population[randomSource->below(poolSize)];
            if (isBetter(challenger, *winner)) winner = &challenger;
        }
        place = *winner;
    }
}

void Island::replacePopulation() {
    tournamentSelect();
    population.resize(nextPopulation.size());
    for (std::size_t j = 0; j < nextPopulation.size(); ++j) population[j] = nextPopulation[j];
}

}  // namespace ozv
