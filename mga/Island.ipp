#pragma once

#include "mga/Island.h"

#include "mga/grayCode.h"

#include <numeric>

namespace ozv {

template <typename HostType>
void BasicIsland<HostType>::randomise(Individual& individual) {
    for (auto& gene : individual.genes) gene = static_cast<std::uint8_t>(randomSource->below(2));
    individual.fitness = -DBL_MAX;
}

template <typename HostType>
void BasicIsland<HostType>::allocate(int islandIndex, int islands) {
    index = islandIndex;
    islandCount = islands;
    const auto sized = [length = static_cast<std::size_t>(chromosomeLength)](std::vector<Individual>& container,
                                                                              int count) {
        container.resize(static_cast<std::size_t>(count));
        for (Individual& individual : container) individual.genes.assign(length, 0);
    };
    sized(population, populationSize);
    sized(immigrants, migrantCount);
    sized(elite, eliteSize);
    sized(nextPopulation, populationSize);
    sized(candidates, 2 * eliteSize);
    bestIndividual.genes.assign(static_cast<std::size_t>(chromosomeLength), 0);
    cutPoints.assign(static_cast<std::size_t>(crossoverPoints), 0);
    bitOrder.resize(static_cast<std::size_t>(chromosomeLength));
    std::iota(bitOrder.begin(), bitOrder.end(), 0);
}

// The immigrants and nextPopulation are overwritten before they are read, but their genes are
// drawn all the same: the host's stream is consumed exactly as it always has been.
template <typename HostType>
void BasicIsland<HostType>::drawInitialGenes() {
    for (auto* container : {&population, &immigrants, &elite, &nextPopulation})
        for (Individual& individual : *container) randomise(individual);
}

template <typename HostType>
void BasicIsland<HostType>::writeDesigns(double* designBuffer) const {
    double* design = designBuffer + static_cast<std::size_t>(index) * populationSize * variableCount;
    for (const Individual& individual : population) {
        decode(individual, design);
        design += variableCount;
    }
}

template <typename HostType>
void BasicIsland<HostType>::assignFitness(const double* fitnessBuffer) {
    const double* fitness = fitnessBuffer + static_cast<std::size_t>(index) * populationSize;
    for (Individual& individual : population) individual.fitness = *fitness++;
}

template <typename HostType>
void BasicIsland<HostType>::decode(const Individual& individual, double* design) const {
    const std::uint8_t* field = individual.genes.data();
    for (int i = 0; i < variableCount; ++i) {
        const int width = bitsPerVariable[i];
        const double value = grayFieldValue(field, width);
        design[i] = value * resolution[i] + lowerBounds[i];
        field += width;
    }
}

}  // namespace ozv
