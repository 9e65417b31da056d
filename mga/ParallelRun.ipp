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
constexpr int ceilDiv(int a, int b) { return (a + b - 1) / b; }
}  // namespace parallelRunDetail

template <typename Evaluator>
ParallelRun<Evaluator>::ParallelRun(std::uint64_t seed, Evaluator* evaluator, std::int32_t* stopFlag, int helpers)
    : origin(seed),
      evaluator(evaluator),
      lanes(static_cast<std::size_t>(helpers) + 1, Lane{SeededStream(seed, stopFlag)}),
      engine(&lanes[0].draws),
      team(helpers) {}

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
    const int chunks = std::max({ceilDiv(engine.islands.front().initialIndividuals(), individualsPerChunk),
                                 ceilDiv(population, placesPerChunk), ceilDiv(population, individualsPerChunk)});
    tasks.resize(static_cast<std::size_t>(engine.islandCount) * static_cast<std::size_t>(1 + chunks));
    variation.resize(static_cast<std::size_t>(engine.islandCount));
    headDone = std::vector<std::atomic<std::uint32_t>>(static_cast<std::size_t>(engine.islandCount));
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
        addChunks(i, individuals, individualsPerChunk, start + static_cast<std::uint64_t>(i) * perIsland, length);
    runStep(Step::initialGenes);
    moveTo(start + static_cast<std::uint64_t>(engine.islandCount) * perIsland);
}

// BasicMGA::run's generation, step by step: what it does island after island is done here by
// the team, each island from its place in the stream; what it does for the run as a whole
// stays on the calling thread.
template <typename Evaluator>
void ParallelRun<Evaluator>::run() {
    const int population = engine.populationSize;
    const std::uint64_t perPlace = engine.templateIsland.selectionDrawsPerPlace();
    const std::uint64_t perIndividual = engine.templateIsland.mutationDrawsPerIndividual();
    const auto numberAt = [this](std::uint64_t n) {
        SplitMix64 at = origin;
        at.skip(n);
        return at.nextDouble();
    };
    for (int generation = 1;; ++generation) {
        evaluate(generation);

        const std::uint64_t selection = position();
        const std::uint64_t perIsland = static_cast<std::uint64_t>(population) * perPlace;
        taskCount = 0;
        addHeads();
        for (int i = 0; i < engine.islandCount; ++i)
            addChunks(i, population, placesPerChunk, selection + static_cast<std::uint64_t>(i) * perIsland, perPlace);
        runStep(Step::selection);
        moveTo(selection + static_cast<std::uint64_t>(engine.islandCount) * perIsland);
        for (auto& island : engine.islands) {
            engine.keepBest(island);
            island.population.swap(island.nextPopulation);
        }
        engine.decodeBest();
        if (generation == engine.generationCount) return;

        migrating = generation % engine.migrationInterval == 0;
        if (migrating) engine.migrate();
        const std::uint64_t end = planVariation(engine.islands, migrating, position(), numberAt, variation.data());
        taskCount = 0;
        addHeads();
        for (int i = 0; i < engine.islandCount; ++i)
            addChunks(i, population, individualsPerChunk, variation[static_cast<std::size_t>(i)].mutationStart,
                      perIndividual);
        runStep(Step::variation);
        moveTo(end);
    }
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
void ParallelRun<Evaluator>::addHeads() {
    for (int i = 0; i < engine.islandCount; ++i)
        tasks[static_cast<std::size_t>(taskCount++)] = {i, -1, -1, variation[static_cast<std::size_t>(i)].start};
}

template <typename Evaluator>
void ParallelRun<Evaluator>::addChunks(int island, int count, int perChunk, std::uint64_t start,
                                       std::uint64_t drawsPerItem) {
    for (int first = 0; first < count; first += perChunk)
        tasks[static_cast<std::size_t>(taskCount++)] = {island, first, std::min(first + perChunk, count),
                                                        start + static_cast<std::uint64_t>(first) * drawsPerItem};
}

template <typename Evaluator>
void ParallelRun<Evaluator>::moveLane(Lane& lane, std::uint64_t drawn) const {
    lane.draws.stream = origin;
    lane.draws.stream.skip(drawn);
}

template <typename Evaluator>
void ParallelRun<Evaluator>::runStep(Step newStep) {
    step = newStep;
    ++stepNumber;
    nextTask.store(0, std::memory_order_relaxed);
    failed.store(false, std::memory_order_relaxed);
    team.run(&ParallelRun::work, this);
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

// Heads come before every chunk in the task list, so a chunk waits only for a head that some
// member is already running. A head marks itself done even when it failed, so that no chunk
// waits for ever; once a task has failed the others are skipped.
template <typename Evaluator>
void ParallelRun<Evaluator>::workOn(int member) {
    Lane& lane = lanes[static_cast<std::size_t>(member)];
    BasicRandomSource<SeededStream> source(&lane.draws);
    for (;;) {
        const int t = nextTask.fetch_add(1, std::memory_order_relaxed);
        if (t >= taskCount) return;
        const Task& task = tasks[static_cast<std::size_t>(t)];
        auto& done = headDone[static_cast<std::size_t>(task.island)];
        if (!task.isHead() && step != Step::initialGenes)
            for (std::uint32_t seen; (seen = done.load(std::memory_order_acquire)) != stepNumber;)
                awaitChange(done, seen);
        if (!failed.load(std::memory_order_relaxed)) {
            try {
                moveLane(lane, task.position);
                perform(task, source);
            } catch (...) {
                if (!failed.exchange(true, std::memory_order_relaxed)) failure = std::current_exception();
            }
        }
        if (task.isHead()) {
            done.store(stepNumber, std::memory_order_release);
            done.notify_all();
        }
    }
}

template <typename Evaluator>
void ParallelRun<Evaluator>::perform(const Task& task, BasicRandomSource<SeededStream>& source) {
    auto& island = engine.islands[static_cast<std::size_t>(task.island)];
    double* designs = engine.designBuffer.data();
    switch (step) {
    case Step::initialGenes:
        island.drawInitialGenes(source, task.first, task.last);
        if (task.first < island.populationSize)
            island.writeDesigns(designs, task.first, std::min(task.last, island.populationSize));
        return;
    case Step::selection:
        if (task.isHead()) {
            island.assignFitness(engine.fitnessBuffer.data());
            island.rankAndKeepElite();
        } else {
            island.tournamentSelect(source, task.first, task.last);
        }
        return;
    case Step::variation:
        if (task.isHead()) {
            if (migrating) island.acceptImmigrants(source);
            if (island.crosses()) island.crossover(source);
        } else {
            island.mutate(source, task.first, task.last);
            island.writeDesigns(designs, task.first, task.last);
        }
        return;
    }
}

}  // namespace ozv
