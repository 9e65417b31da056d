#pragma once

#include "mga/Island.h"

namespace ozv {

// One draw per bit, whether or not it flips and whatever the rate: the number of draws never
// depends on the rate.
template <typename HostType>
void BasicIsland<HostType>::mutate() {
    mutate(*randomSource, 0, static_cast<int>(population.size()));
}

template <typename HostType>
void BasicIsland<HostType>::mutate(Source& source, int first, int last) {
    for (int k = first; k < last; ++k)
        for (auto& gene : population[static_cast<std::size_t>(k)].genes)
            if (source.uniform() < mutationRate) gene ^= 1;
}

}  // namespace ozv
