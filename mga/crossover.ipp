#pragma once

#include "mga/Island.h"

#include <algorithm>

namespace ozv {

// Two-point crossover: individual p is paired with individual p + half, and a crossed pair
// exchanges the bits between its cut points, the first entries of the freshly shuffled
// bitOrder. bitOrder is never reset, so each shuffle starts from the order the last one left.
// Children take their parents' places and keep their parents' fitness values, which the next
// evaluation overwrites.
template <typename HostType>
void BasicIsland<HostType>::crossover() {
    crossover(*randomSource);
}

template <typename HostType>
void BasicIsland<HostType>::crossover(Source& source) {
    const std::size_t half = static_cast<std::size_t>(crossedPairs());
    for (std::size_t p = 0; p < half; ++p) {
        if (!crossesPair(source.uniform())) continue;
        source.shuffle(bitOrder.begin(), bitOrder.end());
        std::copy_n(bitOrder.begin(), crossoverPoints, cutPoints.begin());
        std::sort(cutPoints.begin(), cutPoints.end());

        // A bit is exchanged where an odd number of cut points lies at or below it.
        auto& first = population[p].genes;
        auto& second = population[p + half].genes;
        for (std::size_t j = 0; j < cutPoints.size(); j += 2) {
            const int from = cutPoints[j];
            const int to = j + 1 < cutPoints.size() ? cutPoints[j + 1] : chromosomeLength;
            std::swap_ranges(first.begin() + from, first.begin() + to, second.begin() + from);
        }
    }
}

}  // namespace ozv
