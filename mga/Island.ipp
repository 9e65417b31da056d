#pragma once

#include "mga/Island.h"

#include "mga/grayCode.h"

#include <numeric>

namespace ozv {

template <typename HostType>
void BasicIsland<HostType>::randomise(Source& source, Individual& individual) {
    for (auto& gene : individual.genes) gene = static_cast<std::uint8_t>(source.below(2));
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
    drawInitialGenes(*randomSource, 0, initialIndividuals());
}

template <typename HostType>
void BasicIsland<HostType>::drawInitialGenes(Source& source, int first, int last) {
    for (int k = first; k < last; ++k) randomise(source, initialIndividual(k));
}

// The population, the immigrants, the elite and nextPopulation, one after another.
template <typename HostType>
Individual& BasicIsland<HostType>::initialIndividual(int k) {
    for (auto* container : {&population, &immigrants, &elite, &nextPopulation}) {
        const int size = static_cast<int>(container->size());
        if (k < size) return (*container)[static_cast<std::size_t>(k)];
        k -= size;
    }
    return nextPopulation.back();  // not reached: k < initialIndividuals()
}

template <typename HostType>
void BasicIsland<HostType>::writeDesigns(double* designBuffer) const {
    writeDesigns(designBuffer, 0, static_cast<int>(population.size()));
}

template <typename HostType>
void BasicIsland<HostType>::writeDesigns(double* designBuffer, int first, int last) const {
    double* design = designBuffer + (static_cast<std::size_t>(index) * populationSize + first) * variableCount;
    for (int k = first; k < last; ++k) {
        decode(population[static_cast<std::size_t>(k)], design);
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
