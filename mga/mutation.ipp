#pragma once

#include "mga/Island.h"

namespace ozv {

// One draw per bit, whether or not it flips and whatever the rate: the number of draws never
// depends on the rate.
template <typename HostType>
void BasicIsland<HostType>::mutate() {
    for (Individual& individual : population)
        for (auto& gene : individual.genes)
            if (randomSource->uniform() < mutationRate) gene ^= 1;
}

}  // namespace ozv
