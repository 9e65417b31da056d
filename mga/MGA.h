#pragma once

#include "mga/Host.h"
#include "mga/Individual.h"
#include "mga/Island.h"
#include "mga/MigrationRing.h"
#include "mga/RunArguments.h"
#include "mga/RandomSource.h"

#include <optional>
#include <vector>

namespace ozv {

// The engine of one optimisation: the islands, the template island whose settings they copy,
// the best individual ever seen and the two buffers of the batch evaluation, in which the
// design of individual k of island i starts at (i * populationSize + k) * variableCount and
// its fitness is at i * populationSize + k.
//
// HostType is the host's type, as for BasicRandomSource: Host, or a final host class whose
// calls the engine then makes directly. The member functions are defined in MGA.ipp, which
// brings the whole engine; engine.cpp instantiates it for Host.
template <typename HostType>
struct BasicMGA {
    std::vector<BasicIsland<HostType>> islands;
    BasicIsland<HostType> templateIsland;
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
    std::optional<BasicMigrationRing<HostType>> ring;  // built with the islands when the run migrates
    HostType* host;                                    // not owned
    BasicRandomSource<HostType> randomSource;          // every island draws from this one

    explicit BasicMGA(HostType* host);
    // Islands point at randomSource, so the engine stays where it was built.
    BasicMGA(const BasicMGA&) = delete;
    BasicMGA& operator=(const BasicMGA&) = delete;

    // Takes the host's settings; the arguments must have passed checkRunArguments.
    void setup(const RunArguments& arguments);
    // Allocates everything the run needs, then draws the islands' initial genes. After it,
    // a generation allocates nothing.
    void createIslands();
    // The first half of createIslands: all the storage, no draw.
    void allocateIslands();
    void run();
    void evaluateAll();
    void migrate();
    // The island's best becomes the run's if it is strictly better; islands are offered in
    // order, so among equal bests the one found first stays, and NaN never wins.
    void keepBest(const BasicIsland<HostType>& island);
    // The run's best individual into bestDesign, once there is one.
    void decodeBest();

    // False until some island's best has had a fitness greater than -DBL_MAX.
    bool hasBestDesign() const { return bestFitness > -DBL_MAX; }
};

using MGA = BasicMGA<Host>;
extern template struct BasicMGA<Host>;  // instantiated in engine.cpp

}  // namespace ozv
