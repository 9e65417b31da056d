// The seeded run on several threads beside the serial seeded run, in one process and
// interleaved: the engine alone (no JNI), on W with Rastrigin and on a large problem with an
// objective that costs nothing. Before timing, every thread count is checked to give the
// serial run's best design and to leave the stream where the serial run leaves it.
//
// usage: ozv-miga-islands-bench [rounds=7] [thread counts...=2 4 8]
// Prints, per workload and thread count, the median and range of the run's time, the time the
// objective took within it, and the ratios parallel / serial of the whole run and of the
// engine's own time (run - objective).

#include "../native/EngineRun.h"
#include "../native/Workload.h"
#include "../native/rastrigin.h"

#include "mga/MGA.ipp"
#include "mga/ParallelRun.ipp"
#include "mga/SeededHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using ozv::bench::EngineArguments;
using ozv::bench::Workload;

// Rastrigin, or for the "free" objective the first design value: either way the time spent in
// it is measured, so that the engine's own time can be told apart.
struct Objective {
    int variableCount;
    bool free;
    double seconds = 0.0;

    void evaluateGeneration(const double* designs, double* fitness, int count) {
        const auto start = Clock::now();
        for (int k = 0; k < count; ++k) {
            const double* design = designs + static_cast<std::size_t>(k) * variableCount;
            fitness[k] = free ? design[0] : -ozv::bench::rastrigin(design, variableCount);
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
};

struct Timing {
    double seconds;
    double objectiveSeconds;
    std::vector<double> best;
    std::uint64_t draws;
};

constexpr std::uint64_t seed = 1;

Timing serial(const Workload& workload, const EngineArguments& arguments, bool free) {
    Objective objective{workload.variableCount, free};
    const auto start = Clock::now();
    ozv::SeededHost<Objective> host(seed, &objective, nullptr, workload.generationCount);
    ozv::BasicMGA<ozv::SeededHost<Objective>> engine(&host);
    engine.setup(arguments.arguments);
    engine.createIslands();
    engine.run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds, objective.seconds, engine.bestDesign, host.randomStream().drawsSince(ozv::SplitMix64(seed))};
}

// The team is started within the timed run, as a native call starts it.
Timing parallel(const Workload& workload, const EngineArguments& arguments, bool free, int threads) {
    Objective objective{workload.variableCount, free};
    const auto start = Clock::now();
    ozv::ParallelRun<Objective> run(seed, &objective, nullptr, threads);
    run.setup(arguments.arguments);
    run.createIslands();
    run.run();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {seconds, objective.seconds, run.bestDesign(), run.position()};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const Workload& workload, bool free, int rounds, const std::vector<int>& threadCounts) {
    const EngineArguments arguments(workload);
    const Timing reference = serial(workload, arguments, free);
    for (const int threads : threadCounts) {
        const Timing check = parallel(workload, arguments, free, threads);
        if (check.best != reference.best || check.draws != reference.draws)
            throw std::runtime_error(workload.name + ": " + std::to_string(threads) +
                                     " threads do not give the serial run");
    }
    // columns: 0 serial, then one per thread count; each round starts with another column.
    const std::size_t columns = threadCounts.size() + 1;
    std::vector<std::vector<double>> total(columns), own(columns);
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < columns; ++k) {
            const std::size_t c = (k + static_cast<std::size_t>(round)) % columns;
            const Timing t = c == 0 ? serial(workload, arguments, free)
                                    : parallel(workload, arguments, free, threadCounts[c - 1]);
            total[c].push_back(t.seconds * 1e3);
            own[c].push_back((t.seconds - t.objectiveSeconds) * 1e3);
        }
    std::printf("%s (%d variables x %d bits, %d islands of %d, %d generations, %s), %llu draws, %d rounds\n",
                workload.name.c_str(), workload.variableCount, workload.bitsPerVariable, workload.islandCount,
                workload.populationSize, workload.generationCount, free ? "free objective" : "Rastrigin",
                static_cast<unsigned long long>(reference.draws), rounds);
    std::printf("  %-8s %10s %19s %12s %10s %14s\n", "threads", "run ms", "range", "objective", "run/serial",
                "own/serial own");
    for (std::size_t c = 0; c < columns; ++c) {
        const double run = median(total[c]);
        const double engineOwn = median(own[c]);
        const auto [low, high] = std::minmax_element(total[c].begin(), total[c].end());
        std::printf("  %-8s %10.2f %8.2f .. %8.2f %12.2f %10.3f %14.3f\n",
                    c == 0 ? "serial" : std::to_string(threadCounts[c - 1]).c_str(), run, *low, *high,
                    run - engineOwn, run / median(total[0]), engineOwn / median(own[0]));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    std::vector<int> threadCounts;
    for (int i = 2; i < argc; ++i) threadCounts.push_back(std::atoi(argv[i]));
    if (threadCounts.empty()) threadCounts = {2, 4, 8};
    try {
        measure(Workload{.name = "W"}, false, rounds, threadCounts);
        const Workload large{.name = "large", .variableCount = 1000, .populationSize = 100, .generationCount = 50};
        measure(large, true, std::max(1, rounds / 2), threadCounts);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
