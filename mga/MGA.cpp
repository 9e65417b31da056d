#include "mga/MGA.h"

namespace ozv {

MGA::MGA(Host* host) : host(host), randomSource(host) {}

void MGA::createIslands() {
    populationSize = templateIsland.populationSize;
    migrantCount = static_cast<int>(populationSize * templateIsland.migrationRate);
    residentCount = populationSize - migrantCount;
    templateIsland.migrantCount = migrantCount;
    templateIsland.residentCount = residentCount;

    // Every byte of the run first, so that a run too large for memory fails before it calls
    // the host; then the initial genes, island by island.
    islands.reserve(static_cast<std::size_t>(islandCount));
    for (int i = 0; i < islandCount; ++i) {
        islands.push_back(templateIsland);
        islands.back().allocate(i, islandCount);
    }
    bestIndividual.genes.assign(static_cast<std::size_t>(templateIsland.chromosomeLength), 0);
    if (migrantCount > 0 && islandCount >= 2) ring.emplace(islandCount, host);
    for (Island& island : islands) island.drawInitialGenes();
}

void MGA::evaluateAll() {
    for (const Island& island : islands) island.writeDesigns(designBuffer.data());
    host->evaluateGeneration(designBuffer.data(), fitnessBuffer.data(), populationSize * islandCount);
    for (Island& island : islands) island.assignFitness(fitnessBuffer.data());
}

// The last generation is evaluated, ranked and selected, but neither migrated nor varied.
void MGA::run() {
    for (int generation = 1;; ++generation) {
        evaluateAll();
        for (Island& island : islands) {
            island.rankAndKeepElite();
            // Strictly greater: among equal bests the one found first stays, and NaN never wins.
            if (island.bestFitness > bestFitness) {
                bestFitness = island.bestFitness;
                bestIndividual = island.bestIndividual;
            }
            island.replacePopulation();
        }
        if (hasBestDesign()) templateIsland.decode(bestIndividual, bestDesign.data());
        if (generation == generationCount) return;

        const bool migrating = generation % migrationInterval == 0;
        if (migrating) migrate();
        for (Island& island : islands) {
            if (migrating) island.acceptImmigrants();
            if (island.chromosomeLength > 1) island.crossover();
            island.mutate();
        }
    }
}

}  // namespace ozv
