/*
 * Turns a workload into checked engine arguments, runs the engine on a given host, and records and
 * replays the host calls of such a run. recordRun puts a counting host between the engine and the
 * in-process host and fills a RunRecord. The replay functions then walk that record, alternating
 * its runs of draws with its evaluations, without an engine. Both the run and the replay are
 * templates on the host type, so the static type of the host argument decides whether calls are
 * virtual.
 */
#include "EngineRun.h"

#include "InProcessHost.h"
#include "allocationCount.h"

#include "mga/MGA.ipp"
#include "mga/checkRunArguments.h"

#include <stdexcept>
#include <string>

namespace ozv::bench {

EngineArguments::EngineArguments(const Workload& workload)
    : lowerBounds(static_cast<std::size_t>(workload.variableCount), lowerBound),
      upperBounds(static_cast<std::size_t>(workload.variableCount), upperBound),
      bitsPerVariable(static_cast<std::size_t>(workload.variableCount), workload.bitsPerVariable) {
    // The arguments hold raw pointers into this object's own vectors, so the object must outlive
    // each engine set up from it and the vectors must not be resized. A copied pointer would still
    // refer to the source's vectors, hence the deleted copy operations.
    arguments.variableCount = workload.variableCount;
    arguments.lowerBounds = lowerBounds.data();
    arguments.upperBounds = upperBounds.data();
    arguments.bitsPerVariable = bitsPerVariable.data();
    arguments.populationSize = workload.populationSize;
    arguments.islandCount = workload.islandCount;
    arguments.crossoverRate = workload.crossoverRate;
    arguments.mutationRate = workload.mutationRate;
    arguments.migrationRate = workload.migrationRate;
    arguments.migrationInterval = workload.migrationInterval;
    arguments.generationCount = workload.generationCount;
    arguments.eliteSize = workload.eliteSize;
    arguments.relativeTournamentSize = workload.relativeTournamentSize;
    // Checked last, once every field is set; an empty string means the arguments are accepted.
    if (const std::string error = ozv::checkRunArguments(arguments); !error.empty())
        throw std::invalid_argument(workload.name + ": " + error);
}

namespace {

// The three engine calls are made in this order: arguments first, then the islands, then the
// generations. The result is read while the engine still exists.
template <typename HostType>
double run(const EngineArguments& engineArguments, HostType& host) {
    ozv::BasicMGA<HostType> engine(&host);
    engine.setup(engineArguments.arguments);
    engine.createIslands();
    engine.run();
    return engine.bestDesign.front();
}

}  // namespace

double runEngine(const EngineArguments& engineArguments, InProcessHost& host) { return run(engineArguments, host); }

double runEngineThroughInterface(const EngineArguments& engineArguments, ozv::Host& host) {
    return run(engineArguments, host);
}

namespace {

// The in-process host, with a record of the calls made of it. Everything the record needs is
// reserved before the run, so that the record allocates nothing while it is counted.
class RecordingHost final : public ozv::Host {
public:
    RecordingHost(std::uint64_t seed, const EngineArguments& engineArguments, RunRecord& record)
        : host(seed, engineArguments.arguments.variableCount),
          record(record),
          variableCount(engineArguments.arguments.variableCount) {
        // One evaluation per generation leaves one more gap than evaluations, counting the draws
        // before the first and after the last: 200 generations need room for 201 gaps.
        const auto evaluations = static_cast<std::size_t>(engineArguments.arguments.generationCount);
        record.drawsBetween.reserve(evaluations + 1);
        record.batchSizes.reserve(evaluations);
        record.firstBatch.reserve(static_cast<std::size_t>(engineArguments.arguments.variableCount) *
                                  static_cast<std::size_t>(engineArguments.arguments.populationSize) *
                                  static_cast<std::size_t>(engineArguments.arguments.islandCount));
    }

    double randomNumber() override {
        // One counter restarts at each evaluation and the other runs on, so after finish the
        // record's total equals the sum of drawsBetween.
        ++drawsSince;
        ++record.draws;
        return host.randomNumber();
    }

    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) override {
        // The gap is closed before the evaluation is passed on, so entry g of drawsBetween holds
        // the draws made just before evaluation g.
        record.drawsBetween.push_back(drawsSince);
        drawsSince = 0;
        record.batchSizes.push_back(count);
        // The size was pushed just above, so a length of 1 marks the first evaluation.
        if (record.batchSizes.size() == 1)
            record.firstBatch.assign(designBuffer, designBuffer + static_cast<std::ptrdiff_t>(count) * variableCount);
        // The second evaluation opens the second generation.
        if (record.batchSizes.size() == 2) allocationsAtSecondGeneration = allocationCount();
        host.evaluateGeneration(designBuffer, fitnessBuffer, count);
    }

    // Must be called once, after the run. It reads the allocation count before anything else, then
    // stores the trailing draws as the final gap. With 200 generations the allocations are divided
    // by 199; with a single one there is no second evaluation to count from, so the result is 0.
    void finish(int generationCount) {
        const std::uint64_t allocations = allocationCount() - allocationsAtSecondGeneration;
        record.drawsBetween.push_back(drawsSince);
        record.allocationsPerGeneration =
            generationCount > 1 ? static_cast<double>(allocations) / (generationCount - 1) : 0.0;
    }

private:
    InProcessHost host;
    RunRecord& record;
    int variableCount;
    int drawsSince = 0;
    std::uint64_t allocationsAtSecondGeneration = 0;
};

}  // namespace

RunRecord recordRun(const EngineArguments& engineArguments, std::uint64_t seed) {
    RunRecord record;
    // The host keeps a reference to the record, so the record is declared first and outlives it.
    RecordingHost host(seed, engineArguments, record);
    {
        ozv::BasicMGA<RecordingHost> engine(&host);
        engine.setup(engineArguments.arguments);
        engine.createIslands();
        engine.run();
        // Counted up to the end of the last generation, before the engine lets go of anything.
        host.finish(engineArguments.arguments.generationCount);
    }
    return record;
}

namespace {

// Gap g is drawn, then batch g evaluated, until the batches run out. For gaps {3, 2, 1} and
// batches {4, 4} that is 3 draws, an evaluation, 2 draws, an evaluation, 1 draw, and the break at
// gap 2. An empty record makes no calls and returns 0.
template <typename HostType>
double replay(const RunRecord& record, HostType& host) {
    // Every batch of a run holds all its individuals: one size.
    std::vector<double> fitness(record.batchSizes.empty() ? 0 : static_cast<std::size_t>(record.batchSizes.front()));
    double sum = 0.0;
    for (std::size_t gap = 0; gap < record.drawsBetween.size(); ++gap) {
        for (int d = 0; d < record.drawsBetween[gap]; ++d) sum += host.randomNumber();
        if (gap == record.batchSizes.size()) break;
        host.evaluateGeneration(record.firstBatch.data(), fitness.data(), record.batchSizes[gap]);
        // Adding a fitness value to the returned sum keeps the evaluations' results in use, so
        // inlined calls cannot be optimised away.
        sum += fitness.front();
    }
    return sum;
}

}  // namespace

double replayHostCalls(const RunRecord& record, ozv::Host& host) { return replay(record, host); }

double replayHostCallsInline(const RunRecord& record, InProcessHost& host) { return replay(record, host); }

}  // namespace ozv::bench
