#pragma once

#include "mga/MGA.h"
#include "mga/MigrationRing.h"

#include <algorithm>

namespace ozv {

// Every island sends its last migrantCount individuals, after a shuffle, to the next island
// on a fresh random ring. They are copied into the destination's immigrant buffer and leave
// their own island only when it accepts its immigrants.
template <typename HostType>
void BasicMGA<HostType>::migrate() {
    if (!ring) return;  // built by createIslands exactly when there are migrants and two islands
    ring->form();
    ring->scramble(1);
    for (int j = 0; j < islandCount; ++j) {
        auto& population = islands[j].population;
        randomSource.shuffle(population.begin(), population.end());
        auto& immigrants = islands[ring->destination[j]].immigrants;
        std::copy(population.begin() + residentCount, population.end(), immigrants.begin());
    }
}

// The emigrants stand at the end of the population, where migrate left them; the immigrants
// take their places, copied into the existing individuals, and the whole population is
// shuffled.
template <typename HostType>
void BasicIsland<HostType>::acceptImmigrants() {
    acceptImmigrants(*randomSource);
}

template <typename HostType>
void BasicIsland<HostType>::acceptImmigrants(Source& source) {
    if (!acceptsImmigrants()) return;
    std::copy(immigrants.begin(), immigrants.end(), population.begin() + residentCount);
    source.shuffle(population.begin(), population.end());
}

}  // namespace ozv
