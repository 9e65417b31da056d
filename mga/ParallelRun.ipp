#pragma once

// The parallel run's definitions, with the whole engine's: include this file in the
// translation unit that runs it.
#include "mga/MGA.ipp"
#include "mga/ParallelRun.h"

#include <algorithm>

namespace ozv {

namespace parallelRunDetail {
// Draws a task should hold at least, so that taking it costs little beside running it.
constexpr int drawsPerTask = 1024;
// How long a wait spins before it sleeps: through a cheap evaluation while the run has the
// processors to itself, briefly while other runs could use them.
constexpr std::chrono::microseconds spinAlone{200};
constexpr std::chrono::microseconds spinShared{20};
constexpr int ceilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace parallelRunDetail

template <typename Evaluator>
ParallelRun<Evaluator>::ParallelRun(std::uint64_t seed, Evaluator* evaluator, std::int32_t* stopFlag, int threads)
    : origin(seed),
      evaluator(evaluator),
      threadsWanted(std::clamp(threads, 1, processorBudget())),
      lanes(static_cast<std::size_t>(threadsWanted), Lane{SeededStream(seed, stopFlag)}),
      engine(&lanes[0].draws),
      team(threadsWanted - 1, &ParallelRun::work, this) {}

template <typename Evaluator>
void ParallelRun<Evaluator>::setup(const RunArguments& arguments) {
    using parallelRunDetail::ceilDiv;
    engine.setup(arguments);
    engine.allocateIslands();
    const auto& island = engine.templateIsland;
    const int length = std::max(1, island.chromosomeLength);
    individualsPerChunk = std::max(1, parallelRunDetail::drawsPerTask / length);
    placesPerChunk = std::max(1, parallelRunDetail::drawsPerTask / island.tournamentSize);
    const int population = engine.populationSize;
    // The most tasks of a step: a whole generation's, or the initial genes'.
    const int perIsland = std::max(ceilDiv(engine.islands.front().initialIndividuals(), individualsPerChunk),
                                   2 + ceilDiv(population, placesPerChunk) + ceilDiv(population, individualsPerChunk));
    tasks.resize(static_cast<std::size_t>(engine.islandCount) * static_cast<std::size_t>(perIsland));
    plan.resize(static_cast<std::size_t>(engine.islandCount));
    stage = std::vector<Waitable>(static_cast<std::size_t>(engine.islandCount));
}

// Each island's individuals draw one after another, the islands one after another, as
// BasicMGA::createIslands draws them.
template <typename Evaluator>
void ParallelRun<Evaluator>::createIslands() {
    const int individuals = engine.islands.front().initialIndividuals();
    const auto length = static_cast<std::uint64_t>(engine.templateIsland.chromosomeLength);
    const std::uint64_t perIsland = static_cast<std::uint64_t>(individuals) * length;
    const std::uint64_t start = position();
    taskCount = 0;
    for (int i = 0; i < engine.islandCount; ++i)
        addChunks(Kind::initialGenes, i, individuals, individualsPerChunk, 0,
                  start + static_cast<std::uint64_t>(i) * perIsland, length);
    runStep();
    moveTo(start + static_cast<std::uint64_t>(engine.islandCount) * perIsland);
}

// BasicMGA::run's generation: what it does island after island is done here by the team, each
// island from its place in the stream; what it does for the run as a whole (the best, the
// migration) stays on the calling thread, in the same order.
template <typename Evaluator>
void ParallelRun<Evaluator>::run() {
    for (int generation = 1;; ++generation) {
        evaluate(generation);
        const bool last = generation == engine.generationCount;
        migrating = !last && generation % engine.migrationInterval == 0;
        taskCount = 0;
        const std::uint64_t selected = selection(position());
        if (last || migrating) {
            runStep();
            moveTo(selected);
            for (auto& island : engine.islands) island.population.swap(island.nextPopulation);
        } else {
            // The variation's places follow from the stream alone, so it joins the same step.
            variation(selected, true);
        }
        for (const auto& island : engine.islands) engine.keepBest(island);
        engine.decodeBest();
        if (last) return;
        if (migrating) {
            engine.migrate();
            taskCount = 0;
            variation(position(), false);
        }
    }
}

// Lays out the rank and selection tasks, the selection's draws beginning at start; returns
// where they end.
template <typename Evaluator>
std::uint64_t ParallelRun<Evaluator>::selection(std::uint64_t start) {
    const std::uint64_t perPlace = engine.templateIsland.selectionDrawsPerPlace();
    const std::uint64_t perIsland = static_cast<std::uint64_t>(engine.populationSize) * perPlace;
    for (int i = 0; i < engine.islandCount; ++i) addTask(Kind::rank, i, 0, 0);
    for (int i = 0; i < engine.islandCount; ++i)
        addChunks(Kind::select, i, engine.populationSize, placesPerChunk, 1,
                  start + static_cast<std::uint64_t>(i) * perIsland, perPlace);
    return start + static_cast<std::uint64_t>(engine.islandCount) * perIsland;
}

// Lays out the cross and mutation tasks, their draws beginning at start, after the selection
// tasks already laid out for this step (afterSelection) or alone; runs the step and moves
// past its draws.
template <typename Evaluator>
void ParallelRun<Evaluator>::variation(std::uint64_t start, bool afterSelection) {
    const auto numberAt = [this](std::uint64_t n) {
        SplitMix64 at = origin;
        at.skip(n);
        return at.nextDouble();
    };
    const std::uint64_t end = planVariation(engine.islands, migrating, start, numberAt, plan.data());
    const auto selectChunks =
        static_cast<std::uint32_t>(afterSelection ? parallelRunDetail::ceilDiv(engine.populationSize, placesPerChunk) : 0);
    const std::uint32_t crossAwaits = afterSelection ? 1 + selectChunks : 0;
    crossSwaps = afterSelection;
    for (int i = 0; i < engine.islandCount; ++i)
        addTask(Kind::cross, i, crossAwaits, plan[static_cast<std::size_t>(i)].start);
    for (int i = 0; i < engine.islandCount; ++i)
        addChunks(Kind::mutate, i, engine.populationSize, individualsPerChunk, crossAwaits + 1,
                  plan[static_cast<std::size_t>(i)].mutationStart,
                  engine.templateIsland.mutationDrawsPerIndividual());
    runStep();
    moveTo(end);
}

// As SeededHost evaluates: the flag looked at first, and never again after the last
// evaluation, on any thread.
template <typename Evaluator>
void ParallelRun<Evaluator>::evaluate(int generation) {
    lanes[0].draws.stopIfFlagged();
    if (generation == engine.generationCount)
        for (Lane& lane : lanes) lane.draws.stopFlag = nullptr;
    evaluator->evaluateGeneration(engine.designBuffer.data(), engine.fitnessBuffer.data(),
                                  engine.populationSize * engine.islandCount);
}

template <typename Evaluator>
void ParallelRun<Evaluator>::addTask(Kind kind, int island, std::uint32_t awaits, std::uint64_t position) {
    tasks[static_cast<std::size_t>(taskCount++)] = {kind, island, 0, 0, awaits, position};
}

template <typename Evaluator>
void ParallelRun<Evaluator>::addChunks(Kind kind, int island, int count, int perChunk, std::uint32_t awaits,
                                       std::uint64_t start, std::uint64_t drawsPerItem) {
    for (int first = 0; first < count; first += perChunk)
        tasks[static_cast<std::size_t>(taskCount++)] = {kind, island, first, std::min(first + perChunk, count), awaits,
                                                        start + static_cast<std::uint64_t>(first) * drawsPerItem};
}

template <typename Evaluator>
void ParallelRun<Evaluator>::moveLane(Lane& lane, std::uint64_t drawn) const {
    lane.draws.stream = origin;
    lane.draws.stream.skip(drawn);
}

// The tasks were laid out in the order they are to be taken; members take them from the end.
template <typename Evaluator>
void ParallelRun<Evaluator>::runStep() {
    ++stepNumber;
    spinFor = share.alone() ? parallelRunDetail::spinAlone : parallelRunDetail::spinShared;
    std::reverse(tasks.begin(), tasks.begin() + taskCount);
    for (auto& reached : stage) reached.store(0);
    failed.store(false, std::memory_order_relaxed);
    unfinished.store(static_cast<std::uint32_t>(taskCount));
    claim.store(static_cast<std::uint64_t>(stepNumber) << 32 | static_cast<std::uint32_t>(taskCount),
                std::memory_order_release);
    team.wake(share.threads(threadsWanted), spinFor);
    workOn(0);
    unfinished.await([](std::uint32_t left) { return left == 0; }, spinFor);
    if (failed.load(std::memory_order_relaxed)) {
        const std::exception_ptr thrown = failure;
        failure = nullptr;
        std::rethrow_exception(thrown);
    }
}

template <typename Evaluator>
void ParallelRun<Evaluator>::work(void* run, int member) {
    static_cast<ParallelRun*>(run)->workOn(member);
}

// Every task is taken after those it waits for, so it waits only for tasks that members are
// already running. A task counts as done for its island even when it failed, so that nothing
// waits for ever; once a task has failed the others are skipped.
template <typename Evaluator>
void ParallelRun<Evaluator>::workOn(int member) {
    Lane& lane = lanes[static_cast<std::size_t>(member)];
    BasicRandomSource<SeededStream> source(&lane.draws);
    for (;;) {
        std::uint64_t taken = claim.load(std::memory_order_acquire);
        do {
            if (static_cast<std::uint32_t>(taken) == 0) return;
        } while (!claim.compare_exchange_weak(taken, taken - 1, std::memory_order_acquire));
        const Task& task = tasks[static_cast<std::uint32_t>(taken) - 1];
        auto& reached = stage[static_cast<std::size_t>(task.island)];
        if (reached.load() < task.awaits)
            reached.await([awaits = task.awaits](std::uint32_t now) { return now >= awaits; }, spinFor);
        if (!failed.load(std::memory_order_relaxed)) {
            try {
                moveLane(lane, task.position);
                perform(task, source);
            } catch (...) {
                if (!failed.exchange(true, std::memory_order_relaxed)) failure = std::current_exception();
            }
        }
        reached.add(1);
        unfinished.countDown();
    }
}

template <typename Evaluator>
void ParallelRun<Evaluator>::perform(const Task& task, BasicRandomSource<SeededStream>& source) {
    auto& island = engine.islands[static_cast<std::size_t>(task.island)];
    double* designs = engine.designBuffer.data();
    switch (task.kind) {
    case Kind::initialGenes:
        island.drawInitialGenes(source, task.first, task.last);
        if (task.first < island.populationSize)
            island.writeDesigns(designs, task.first, std::min(task.last, island.populationSize));
        return;
    case Kind::rank:
        island.assignFitness(engine.fitnessBuffer.data());
        island.rankAndKeepElite();
        return;
    case Kind::select:
        island.tournamentSelect(source, task.first, task.last);
        return;
    case Kind::cross:
        if (crossSwaps) island.population.swap(island.nextPopulation);
        if (migrating) island.acceptImmigrants(source);
        if (island.crosses()) island.crossover(source);
        return;
    case Kind::mutate:
        island.mutate(source, task.first, task.last);
        island.writeDesigns(designs, task.first, task.last);
        return;
    }
}

}  // namespace ozv
