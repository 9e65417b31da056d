#pragma once

#include "mga/Individual.h"
#include "random/RandomSource.h"

#include <vector>

namespace ozv {

// One sub-population with its own copy of the run's settings. Islands are copies of the
// engine's template island; copying shares the host's arrays and the engine's random source
// and copies every container element by element.
struct Island {
    int index = 0;        // position in the engine's islands; selects its block of the batch
    int islandCount = 0;  // islands of the run; migration needs two or more
    int populationSize = 0;
    double crossoverRate = 0.0;
    double mutationRate = 0.0;
    int eliteSize = 0;
    double migrationRate = 0.0;
    int migrantCount = 0;   // individuals that leave at each migration
    int residentCount = 0;  // populationSize - migrantCount
    int tournamentSize = 1;
    int chromosomeLength = 0;
    const int* bitsPerVariable = nullptr;  // the host's array, borrowed for the call
    int variableCount = 0;
    const double* lowerBounds = nullptr;  // the host's array, borrowed for the call
    std::vector<double> resolution;       // step of each variable
    int crossoverPoints = 2;
    double bestFitness = -DBL_MAX;
    Individual bestIndividual;
    std::vector<int> bitOrder;  // a permutation of 0 … chromosomeLength-1; crossover cuts
    std::vector<Individual> population;
    std::vector<Individual> immigrants;
    std::vector<Individual> elite;  // best first
    std::vector<Individual> nextPopulation;
    RandomSource* randomSource = nullptr;  // the engine's; not owned

    // Gives a copy of the template its place and its random initial individuals.
    void populate(int islandIndex, int islands);

    // The designs of the population into this island's block of the batch, and the host's
    // fitness values back out of it.
    void writeDesigns(double* designBuffer) const;
    void assignFitness(const double* fitnessBuffer);

    // Gray-decodes each variable's bit field and maps it onto the variable's bounds.
    void decode(const Individual& individual, double* design) const;

    // Sorts the population, merges this generation's best into the elite archive and appends
    // copies of the archive to the population for selection; sets the island best.
    void rankAndKeepElite();

    // Tournaments over the population (with the archive copies) fill nextPopulation, which
    // then becomes the population.
    void replacePopulation();
    void tournamentSelect();

    void crossover();
    void mutate();
    void acceptImmigrants();

private:
    void randomise(Individual& individual);
};

}  // namespace ozv
