#pragma once

#include "Workload.h"

#include "mga/Host.h"
#include "mga/RunArguments.h"

#include <cstdint>
#include <vector>

namespace ozv::bench {

// A workload as the engine's arguments, with the arrays they point into.
struct EngineArguments {
    std::vector<double> lowerBounds;
    std::vector<double> upperBounds;
    std::vector<int> bitsPerVariable;
    ozv::RunArguments arguments;

    // Throws std::invalid_argument if the engine would refuse the workload.
    explicit EngineArguments(const Workload& workload);
    EngineArguments(const EngineArguments&) = delete;
    EngineArguments& operator=(const EngineArguments&) = delete;
};

class InProcessHost;

// One whole run, from the engine's construction to its last generation, of the engine
// instantiated on the in-process host's final class. Returns the best design's first value,
// so that nothing of the run can be left out.
double runEngine(const EngineArguments& engineArguments, InProcessHost& host);
// The same run of the engine instantiated on the host interface, as the engine tests run it.
double runEngineThroughInterface(const EngineArguments& engineArguments, ozv::Host& host);

// What a run of the in-process host with this seed asks of its host, and what it allocates.
struct RunRecord {
    std::vector<int> drawsBetween;   // before the first evaluation, between two, after the last
    std::vector<int> batchSizes;     // designs of each evaluation
    std::vector<double> firstBatch;  // the first evaluation's designs
    long long draws = 0;
    double allocationsPerGeneration = 0.0;  // operator new calls, over the generations after the first
};

RunRecord recordRun(const EngineArguments& engineArguments, std::uint64_t seed);

// The host calls of a recorded run and nothing else: the same draws and the same batch sizes
// in the same order, each batch holding the first evaluation's designs. Returns the sum of the
// numbers and of each batch's first fitness.
// Every call goes through the interface, as the engine's own calls do.
double replayHostCalls(const RunRecord& record, ozv::Host& host);

// The same calls made on the final class itself, which the compiler inlines: the difference
// to replayHostCalls is what calling through the interface costs.
double replayHostCallsInline(const RunRecord& record, InProcessHost& host);

}  // namespace ozv::bench
