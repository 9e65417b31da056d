#pragma once

#include "mga/MGA.h"
#include "mga/RunArguments.h"
#include "mga/SeededStream.h"
#include "mga/ThreadBudget.h"
#include "mga/Waitable.h"
#include "mga/WorkerTeam.h"
#include "mga/variationPlan.h"

#include <atomic>
#include <chrono>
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
// with its own place in the stream: an island's sequential parts (ranking; immigration and
// crossover), each run as a whole, and chunks of its individuals (selection, mutation and the
// designs' decoding), each waiting for the island's part before it. A generation without
// migration is a single step, from ranking to mutation. Any member of the team takes the next task,
// moves its own stream to the task's place and runs it. The calling thread works too, and a
// step ends when its tasks are done, whether or not every helper has woken for it.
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
    // threads: the most threads for the run, the calling thread included (1 runs every task
    // on it); at every step it uses as many of them as its ThreadShare allows. stopFlag may
    // be null.
    ParallelRun(std::uint64_t seed, Evaluator* evaluator, std::int32_t* stopFlag, int threads);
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
    // What a task does. A rank or cross task runs an island's sequential part as a whole;
    // the others are chunks of its individuals or places.
    enum class Kind : std::uint8_t { initialGenes, rank, select, cross, mutate };
    struct Task {
        Kind kind;
        int island;
        int first;  // individuals or places first … last-1 of a chunk
        int last;
        std::uint32_t awaits;  // the island's stage that must be reached first
        std::uint64_t position;
    };
    // One member's stream, on a cache line of its own: every member draws into it.
    struct alignas(64) Lane {
        SeededStream draws;
    };

    std::uint64_t selection(std::uint64_t start);
    void variation(std::uint64_t start, bool afterSelection);
    void runStep();
    static void work(void* run, int member);
    void workOn(int member);
    void perform(const Task& task, BasicRandomSource<SeededStream>& source);
    void addTask(Kind kind, int island, std::uint32_t awaits, std::uint64_t position);
    // Chunks of count items from start, drawsPerItem draws each.
    void addChunks(Kind kind, int island, int count, int perChunk, std::uint32_t awaits, std::uint64_t start,
                   std::uint64_t drawsPerItem);
    void evaluate(int generation);
    void moveTo(std::uint64_t drawn) { moveLane(lanes[0], drawn); }
    void moveLane(Lane& lane, std::uint64_t drawn) const;

    SplitMix64 origin;
    Evaluator* evaluator;  // not owned
    int threadsWanted;
    ThreadShare share;
    std::vector<Lane> lanes;  // lanes[0] is the calling thread's, and the engine's host
    BasicMGA<SeededStream> engine;

    int individualsPerChunk = 1;
    int placesPerChunk = 1;
    bool migrating = false;     // in this generation's variation
    bool crossSwaps = false;    // a cross task first makes the selected individuals the population
    std::vector<Task> tasks;
    int taskCount = 0;
    std::vector<VariationDraws> plan;  // this generation's variation, island by island
    std::uint32_t stepNumber = 0;
    // The step's number (high half) and its tasks not yet taken (low half): a member takes
    // tasks[n - 1] by counting n down, so that it takes only tasks of the step it read.
    std::atomic<std::uint64_t> claim{0};
    Waitable unfinished;  // the step's tasks not yet done
    // Per island, the step's tasks of that island done so far, failed ones included; a task
    // waits for the stage its predecessors reach.
    std::vector<Waitable> stage;
    std::chrono::microseconds spinFor{0};  // how long the step's waits spin before they sleep
    std::atomic<bool> failed{false};
    std::exception_ptr failure;  // the first task's failure of the step
    WorkerTeam team;             // last: its helpers end before anything they read goes
};

}  // namespace ozv
