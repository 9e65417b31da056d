#pragma once

#include "mga/Individual.h"
#include "mga/RandomSource.h"

#include <vector>

namespace ozv {

// One sub-population with its own copy of the run's settings. Islands are copies of the
// engine's template island; copying shares the host's arrays and the engine's random source
// and copies every container element by element.
//
// An island holds all the storage its generations need from the moment it is allocated:
// every individual's genes at full length, the ranking candidates and the cut points. After
// that nothing of it grows or shrinks; individuals are copied into existing storage, and
// sorting and shuffling only exchange them.
//
// HostType is the engine's host type, as for BasicRandomSource. The member functions are
// defined in Island.ipp.
template <typename HostType>
struct BasicIsland {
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
    std::vector<Individual> candidates;  // ranking: the archive, then the generation's best
    std::vector<int> cutPoints;          // crossover: the first crossoverPoints of bitOrder, sorted
    BasicRandomSource<HostType>* randomSource = nullptr;  // the engine's; not owned

    using Source = BasicRandomSource<HostType>;

    // Gives a copy of the template its place and all of its storage. Calls no host.
    void allocate(int islandIndex, int islands);
    // Draws the genes of every individual: population, immigrants, elite, nextPopulation.
    void drawInitialGenes();
    // The same for the individuals first … last-1 of that sequence, from source.
    void drawInitialGenes(Source& source, int first, int last);
    int initialIndividuals() const {
        return static_cast<int>(population.size() + immigrants.size() + elite.size() + nextPopulation.size());
    }

    // Selection draws from a pool of populationSize + eliteSize members: the population as
    // ranking sorted it, then the archive member for member.
    int poolSize() const { return populationSize + eliteSize; }
    const Individual& poolMember(int k) const {
        return k < populationSize ? population[static_cast<std::size_t>(k)]
                                  : elite[static_cast<std::size_t>(k - populationSize)];
    }

    // The designs of the population into this island's block of the batch, and the host's
    // fitness values back out of it.
    void writeDesigns(double* designBuffer) const;
    void writeDesigns(double* designBuffer, int first, int last) const;  // individuals first … last-1
    void assignFitness(const double* fitnessBuffer);

    // Gray-decodes each variable's bit field and maps it onto the variable's bounds.
    void decode(const Individual& individual, double* design) const;

    // Sorts the population, merges this generation's best into the elite archive, which
    // joins the pool for selection, and sets the island best.
    void rankAndKeepElite();

    // Tournaments over the pool fill nextPopulation, which then becomes the population.
    void replacePopulation();
    void tournamentSelect();
    void tournamentSelect(Source& source, int firstPlace, int lastPlace);

    void crossover();
    void crossover(Source& source);
    void mutate();
    void mutate(Source& source, int first, int last);  // individuals first … last-1
    void acceptImmigrants();
    void acceptImmigrants(Source& source);

    // The draws that each step takes. Only crossover's number depends on what it draws: one
    // number per pair, and a shuffle of bitOrder for each pair that the number crosses. A
    // parallel run finds every island's place in the stream from these.
    std::uint64_t selectionDrawsPerPlace() const { return static_cast<std::uint64_t>(tournamentSize); }
    std::uint64_t mutationDrawsPerIndividual() const { return static_cast<std::uint64_t>(chromosomeLength); }
    std::uint64_t immigrationDraws() const {
        return acceptsImmigrants() ? shuffleDraws(static_cast<int>(population.size())) : 0;
    }
    bool crosses() const { return chromosomeLength > 1; }
    int crossedPairs() const { return static_cast<int>(population.size() / 2); }
    bool crossesPair(double number) const { return number < crossoverRate; }
    std::uint64_t crossingDraws() const { return shuffleDraws(chromosomeLength); }

private:
    bool acceptsImmigrants() const { return migrantCount > 0 && islandCount >= 2; }
    Individual& initialIndividual(int k);
    void randomise(Source& source, Individual& individual);
};

using Island = BasicIsland<Host>;
extern template struct BasicIsland<Host>;  // instantiated in engine.cpp

}  // namespace ozv
