#pragma once

#include "mga/Host.h"
#include "mga/Individual.h"
#include "mga/Island.h"
#include "mga/MigrationRing.h"
#include "mga/RunArguments.h"
#include "random/RandomSource.h"

#include <optional>
#include <vector>

namespace ozv {

// The engine of one optimisation: the islands, the template island whose settings they copy,
// the best individual ever seen and the two buffers of the batch evaluation, in which the
// design of individual k of island i starts at (i * populationSize + k) * variableCount and
// its fitness is at i * populationSize + k.
struct MGA {
    std::vector<Island> islands;
    Island templateIsland;
    double bestFitness = -DBL_MAX;
    Individual bestIndividual;
    std::vector<double> bestDesign;
    int generationCount = 0;
    int migrationInterval = 0;
    int islandCount = 0;
    int populationSize = 0;
    int migrantCount = 0;
    int residentCount = 0;
    std::vector<double> designBuffer;
    std::vector<double> fitnessBuffer;
    std::optional<MigrationRing> ring;  // built with the islands when the run migrates
    Host* host;                         // not owned
    RandomSource randomSource;          // every island draws from this one

    explicit MGA(Host* host);
    // Islands point at randomSource, so the engine stays where it was built.
    MGA(const MGA&) = delete;
    MGA& operator=(const MGA&) = delete;

    // Takes the host's settings; the arguments must have passed checkRunArguments.
    void setup(const RunArguments& arguments);
    // Allocates everything the run needs, then draws the islands' initial genes. After it,
    // a generation allocates nothing.
    void createIslands();
    void run();
    void evaluateAll();
    void migrate();

    // False until some island's best has had a fitness greater than -DBL_MAX.
    bool hasBestDesign() const { return bestFitness > -DBL_MAX; }
};

}  // namespace ozv
