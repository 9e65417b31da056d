#pragma once

#include <cstdint>
#include <vector>

namespace ozv {

// Where an island's draws of one generation's variation begin in the run's stream: its
// immigrants' shuffle and its crossover from start, its mutation from mutationStart.
struct VariationDraws {
    std::uint64_t start = 0;
    std::uint64_t mutationStart = 0;
};

// The offset pass of a parallel run. In the serial run the islands vary one after another,
// each drawing for its immigrants (a fixed count), its crossover (one number per pair, and a
// shuffle of bitOrder for each pair that the number crosses) and its mutation (a fixed count).
// Only crossover's count varies, and only with the numbers it draws, never with fitness or
// genes; so reading just those numbers, numberAt(n) being the stream's n-th, places every
// island. Fills plan[i] for every island from position on; returns where the last one ends.
template <typename IslandType, typename NumberAt>
std::uint64_t planVariation(const std::vector<IslandType>& islands, bool migrating, std::uint64_t position,
                            NumberAt&& numberAt, VariationDraws* plan) {
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const IslandType& island = islands[i];
        plan[i].start = position;
        if (migrating) position += island.immigrationDraws();
        if (island.crosses())
            for (int pair = 0; pair < island.crossedPairs(); ++pair)
                if (island.crossesPair(numberAt(position++))) position += island.crossingDraws();
        plan[i].mutationStart = position;
        position += static_cast<std::uint64_t>(island.populationSize) * island.mutationDrawsPerIndividual();
    }
    return position;
}

}  // namespace ozv
