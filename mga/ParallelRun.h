#pragma once

#include "mga/MGA.h"
#include "mga/RunArguments.h"
#include "mga/SeededStream.h"
#include "mga/WorkerTeam.h"
#include "mga/variationPlan.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

namespace ozv {

// The seeded run with its islands on several threads: the same draws, the same designs for
// the same evaluations and the same best design as the engine on SeededHost, bit for bit,
// whatever the number of threads.
//
// It works because SplitMix64 can be read at any of its positions at no cost, and because,
// within each step of a generation, every island's share of the serial stream is known
// before the step: initial genes, selection and mutation take fixed counts; migration stays
// on the calling thread; and the offset pass (planVariation) places each island's crossover
// from the few numbers that decide which pairs cross. Each step is then cut into tasks, each
// with its own place in the stream: an island's head (ranking; immigration and crossover),
// which runs as a whole, and chunks of its individuals (selection, mutation and the designs'
// decoding), which wait for their island's head. Any member of the team takes the next task,
// moves its own stream to the task's place and runs it.
//
// Evaluator's evaluateGeneration is called on the constructing thread only, once per
// generation, as on SeededHost; the helpers never call out. What a task throws (RunStopped,
// RunFailure) ends the step and is thrown again on the calling thread. Every thread reads the
// stop flag every drawsPerStopCheck of its own draws, the calling thread also before each
// evaluation, and no thread reads it once the last evaluation is done. Set-up allocates all;
// a generation allocates nothing.
template <typename Evaluator>
class ParallelRun {
public:
    // helpers: threads of the library's own beside the calling thread (0 runs every task on
    // it). stopFlag may be null.
    ParallelRun(std::uint64_t seed, Evaluator* evaluator, std::int32_t* stopFlag, int helpers);
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;

    // The arguments must have passed checkRunArguments.
    void setup(const RunArguments& arguments);
    void createIslands();
    void run();

    bool hasBestDesign() const { return engine.hasBestDesign(); }
    const std::vector<double>& bestDesign() const { return engine.bestDesign; }
    // The draws made so far, as the serial run would count them.
    std::uint64_t position() const { return lanes[0].draws.stream.drawsSince(origin); }
    int threads() const { return team.size(); }

private:
    enum class Step { initialGenes, selection, variation };
    struct Task {
        int island;
        int first;  // individuals or places first … last-1; a head has first == last == -1
        int last;
        std::uint64_t position;
        bool isHead() const { return first < 0; }
    };
    // One member's stream, on a cache line of its own: every member draws into it.
    struct alignas(64) Lane {
        SeededStream draws;
    };

    void runStep(Step step);
    static void work(void* run, int member);
    void workOn(int member);
    void perform(const Task& task, BasicRandomSource<SeededStream>& source);
    void addHeads();
    void addChunks(int island, int count, int perChunk, std::uint64_t start, std::uint64_t drawsPerItem);
    void evaluate(int generation);
    void moveTo(std::uint64_t drawn) { moveLane(lanes[0], drawn); }
    void moveLane(Lane& lane, std::uint64_t drawn) const;

    SplitMix64 origin;
    Evaluator* evaluator;  // not owned
    std::vector<Lane> lanes;  // lanes[0] is the calling thread's, and the engine's host
    BasicMGA<SeededStream> engine;
    WorkerTeam team;

    int individualsPerChunk = 1;
    int placesPerChunk = 1;
    bool migrating = false;
    std::vector<Task> tasks;
    int taskCount = 0;
    std::vector<VariationDraws> variation;
    Step step = Step::initialGenes;
    std::uint32_t stepNumber = 0;
    std::atomic<int> nextTask{0};
    std::vector<std::atomic<std::uint32_t>> headDone;  // the step number once an island's head is done
    std::atomic<bool> failed{false};
    std::exception_ptr failure;  // the first task's failure of the step
};

}  // namespace ozv
