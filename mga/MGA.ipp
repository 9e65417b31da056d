#pragma once

// The whole engine's definitions, for a translation unit that instantiates it on its own
// host type. Include this file, never the .ipp files beside it one by one.
#include "mga/MGA.h"
#include "mga/Island.ipp"
#include "mga/MigrationRing.ipp"
#include "mga/crossover.ipp"
#include "mga/migration.ipp"
#include "mga/mutation.ipp"
#include "mga/ranking.ipp"
#include "mga/selection.ipp"
#include "mga/setup.ipp"

namespace ozv {

template <typename HostType>
BasicMGA<HostType>::BasicMGA(HostType* host) : host(host), randomSource(host) {}

template <typename HostType>
void BasicMGA<HostType>::createIslands() {
    allocateIslands();
    for (auto& island : islands) island.drawInitialGenes();
}

template <typename HostType>
void BasicMGA<HostType>::allocateIslands() {
    populationSize = templateIsland.populationSize;
    migrantCount = static_cast<int>(populationSize * templateIsland.migrationRate);
    residentCount = populationSize - migrantCount;
    templateIsland.migrantCount = migrantCount;
    templateIsland.residentCount = residentCount;

    // Every byte of the run, so that a run too large for memory fails before it calls the
    // host.
    islands.reserve(static_cast<std::size_t>(islandCount));
    for (int i = 0; i < islandCount; ++i) {
        islands.push_back(templateIsland);
        islands.back().allocate(i, islandCount);
    }
    bestIndividual.genes.assign(static_cast<std::size_t>(templateIsland.chromosomeLength), 0);
    if (migrantCount > 0 && islandCount >= 2) ring.emplace(islandCount, host);
}

template <typename HostType>
void BasicMGA<HostType>::evaluateAll() {
    for (const auto& island : islands) island.writeDesigns(designBuffer.data());
    host->evaluateGeneration(designBuffer.data(), fitnessBuffer.data(), populationSize * islandCount);
    for (auto& island : islands) island.assignFitness(fitnessBuffer.data());
}

template <typename HostType>
void BasicMGA<HostType>::keepBest(const BasicIsland<HostType>& island) {
    if (island.bestFitness > bestFitness) {
        bestFitness = island.bestFitness;
        bestIndividual = island.bestIndividual;
    }
}

template <typename HostType>
void BasicMGA<HostType>::decodeBest() {
    if (hasBestDesign()) templateIsland.decode(bestIndividual, bestDesign.data());
}

// The last generation is evaluated, ranked and selected, but neither migrated nor varied.
template <typename HostType>
void BasicMGA<HostType>::run() {
    for (int generation = 1;; ++generation) {
        evaluateAll();
        for (auto& island : islands) {
            island.rankAndKeepElite();
            keepBest(island);
            island.replacePopulation();
        }
        decodeBest();
        if (generation == generationCount) return;

        const bool migrating = generation % migrationInterval == 0;
        if (migrating) migrate();
        for (auto& island : islands) {
            if (migrating) island.acceptImmigrants();
            if (island.chromosomeLength > 1) island.crossover();
            island.mutate();
        }
    }
}

}  // namespace ozv
