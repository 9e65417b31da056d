#pragma once

#include "mga/Island.h"

namespace ozv {

// Each place goes to the best of tournamentSize entrants drawn with replacement from the
// whole pool, the archive included. The winner is the first entrant that no later one
// beats, which is what sorting the entrants and taking the first would give, without copying
// every entrant.
template <typename HostType>
void BasicIsland<HostType>::tournamentSelect() {
    const int pool = poolSize();
    for (Individual& place : nextPopulation) {
        const Individual* winner = &poolMember(randomSource->below(pool));
        for (int entrant = 1; entrant < tournamentSize; ++entrant) {
            const Individual& challenger = poolMember(randomSource->below(pool));
            if (isBetter(challenger, *winner)) winner = &challenger;
        }
        place = *winner;
    }
}

// The two containers change places, storage and all; the old population's storage is the
// next generation's nextPopulation, overwritten place by place before it is read.
template <typename HostType>
void BasicIsland<HostType>::replacePopulation() {
    tournamentSelect();
    population.swap(nextPopulation);
}

}  // namespace ozv
