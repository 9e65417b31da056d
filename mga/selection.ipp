#pragma once

#include "mga/Island.h"

namespace ozv {

// Each place goes to the best of tournamentSize entrants drawn with replacement from the
// whole pool, the archive included. The winner is the first entrant that no later one
// beats, which is what sorting the entrants and taking the first would give, without copying
// every entrant.
template <typename HostType>
void BasicIsland<HostType>::tournamentSelect() {
    tournamentSelect(*randomSource, 0, static_cast<int>(nextPopulation.size()));
}

template <typename HostType>
void BasicIsland<HostType>::tournamentSelect(Source& source, int firstPlace, int lastPlace) {
    const int pool = poolSize();
    for (int k = firstPlace; k < lastPlace; ++k) {
        const Individual* winner = &poolMember(source.below(pool));
        for (int entrant = 1; entrant < tournamentSize; ++entrant) {
            const Individual& challenger = poolMember(source.below(pool));
            if (isBetter(challenger, *winner)) winner = &challenger;
        }
        nextPopulation[static_cast<std::size_t>(k)] = *winner;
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
