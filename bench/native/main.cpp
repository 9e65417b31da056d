// The native benchmarks of the engine and of its peer, in one program and one run, over the
// standard workload W and its variants, each of which doubles one quantity. After the usual
// table it prints a summary: the engine's time beside the peer's, and the cost exponents of
// every doubled quantity, log2(cost of the variant / cost of W).

#include "EngineRun.h"
#include "InProcessHost.h"
#include "Workload.h"
#include "allocationCount.h"
#ifdef OZV_BENCH_PEER
#include "PagmoPeer.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ozv::bench;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double minimumOf(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::min_element(values.begin(), values.end());
}

// Each iteration is one whole run of the engine instantiated on the in-process host, timed,
// and then the same host calls made by two replays, timed apart: one on the host's final
// class, inlined as the engine's own calls are, and one through the interface, which shows
// what the calls through it would add. The engine's own time is the run's less the inlined
// replay's. Before the iterations, the run is checked against the engine on the interface:
// the same best value and the host's stream left at the same place. Other work on a shared machine only ever adds time, and a
// difference of two times is the more sensitive to it, so the counters take the fastest run
// and the fastest replay, not the means.
void engineBenchmark(benchmark::State& state, const Workload& workload) {
    const EngineArguments arguments(workload);
    const std::uint64_t seed = 1;
    const RunRecord record = recordRun(arguments, seed);
    {
        InProcessHost direct(seed, workload.variableCount);
        InProcessHost throughInterface(seed, workload.variableCount);
        const double best = runEngine(arguments, direct);
        const double interfaceBest = runEngineThroughInterface(arguments, throughInterface);
        if (std::bit_cast<std::uint64_t>(best) != std::bit_cast<std::uint64_t>(interfaceBest) || direct.randomNumber() != throughInterface.randomNumber()) {
            state.SkipWithError("the engine on the host's class and on the interface ran differently");
            return;
        }
    }
    std::vector<double> runSeconds;
    std::vector<double> hostSeconds;
    std::vector<double> inlineHostSeconds;
    double sink = 0.0;
    for (auto _ : state) {
        InProcessHost host(seed, workload.variableCount);
        Clock::time_point start = Clock::now();
        sink += runEngine(arguments, host);
        runSeconds.push_back(secondsSince(start));
        state.SetIterationTime(runSeconds.back());

        state.PauseTiming();
        InProcessHost replayHost(seed, workload.variableCount);
        start = Clock::now();
        sink += replayHostCalls(record, replayHost);
        hostSeconds.push_back(secondsSince(start));

        InProcessHost inlineHost(seed, workload.variableCount);
        start = Clock::now();
        sink += replayHostCallsInline(record, inlineHost);
        inlineHostSeconds.push_back(secondsSince(start));
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    const auto draws = static_cast<double>(record.draws);
    state.counters["draws"] = draws;
    const double own = minimumOf(runSeconds) - minimumOf(inlineHostSeconds);
    state.counters["run ms"] = minimumOf(runSeconds) * 1e3;
    state.counters["host ms"] = minimumOf(hostSeconds) * 1e3;
    state.counters["inline host ms"] = minimumOf(inlineHostSeconds) * 1e3;
    state.counters["engine ns/draw"] = own * 1e9 / draws;
    state.counters["allocs/gen"] = record.allocationsPerGeneration;
}

#ifdef OZV_BENCH_PEER
void peerBenchmark(benchmark::State& state, const Workload& workload) {
    std::uint32_t seed = 1;
    std::vector<double> runSeconds;
    double bestSum = 0.0;
    double allocationsSum = 0.0;
    long long evaluations = 0;
    for (auto _ : state) {
        const std::uint64_t allocationsBefore = allocationCount();
        const Clock::time_point start = Clock::now();
        const PeerRun run = runPagmoPeer(workload, seed++);
        runSeconds.push_back(secondsSince(start));
        state.SetIterationTime(runSeconds.back());
        allocationsSum += static_cast<double>(allocationCount() - allocationsBefore) / workload.generationCount;
        bestSum += run.bestValue;
        evaluations = run.evaluations;
    }
    state.counters["run ms"] = minimumOf(runSeconds) * 1e3;
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["best"] = benchmark::Counter(bestSum, benchmark::Counter::kAvgIterations);
    // The peer's allocations over its whole run, setup included, per generation.
    state.counters["allocs/gen"] = benchmark::Counter(allocationsSum, benchmark::Counter::kAvgIterations);
}
#endif

// Every repetition's counters, by benchmark name, for the summary; when only the aggregates
// are reported, their medians stand in.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration)
                repetitions[run.run_name.function_name].push_back(run.counters);
            else if (run.aggregate_name == "median")
                medians[run.run_name.function_name].push_back(run.counters);
        }
    }

    // The least value of a benchmark's counter over its repetitions; NaN if it did not run.
    double least(const std::string& name, const char* counter) const {
        auto found = repetitions.find(name);
        if (found == repetitions.end()) found = medians.find(name);
        if (found == medians.end()) return NAN;
        std::vector<double> values;
        for (const benchmark::UserCounters& counters : found->second)
            if (const auto value = counters.find(counter); value != counters.end()) values.push_back(value->second.value);
        return minimumOf(values);
    }

private:
    std::map<std::string, std::vector<benchmark::UserCounters>> repetitions;
    std::map<std::string, std::vector<benchmark::UserCounters>> medians;
};

double exponent(double variant, double base) { return std::log2(variant / base); }

// The figures of one workload: the fastest run of each benchmark over all its repetitions.
struct Figures {
    double draws, engineMs, hostMs, inlineHostMs, ownMs, allocationsPerGeneration, peerMs;

    Figures(const SummaryReporter& reporter, const std::string& name)
        : draws(reporter.least("engine/" + name, "draws")),
          engineMs(reporter.least("engine/" + name, "run ms")),
          hostMs(reporter.least("engine/" + name, "host ms")),
          inlineHostMs(reporter.least("engine/" + name, "inline host ms")),
          ownMs(engineMs - inlineHostMs),
          allocationsPerGeneration(reporter.least("engine/" + name, "allocs/gen")),
          peerMs(reporter.least("peer/" + name, "run ms")) {}
};

void printSummary(const SummaryReporter& reporter, const std::vector<Workload>& workloads) {
    const Figures base(reporter, workloads.front().name);
#ifndef OZV_BENCH_PEER
    std::printf("\nthe peer library was not found when this program was built: no peer figures\n");
#endif
    std::printf("\nfastest run of all repetitions; host = the run's host calls replayed through the interface\n");
    std::printf("inline = the same host calls on the host's final class, inlined, as the engine makes them\n");
    std::printf("own = engine - inline, the engine's time less its host calls\n");
    std::printf("%-15s %10s %9s %9s %8s %10s %9s %9s %11s %9s\n", "workload", "draws", "engine ms", "host ms", "own ms",
                "own ns/dr", "allocs/g", "peer ms", "engine/peer", "inline ms");
    for (const Workload& workload : workloads) {
        const Figures f(reporter, workload.name);
        std::printf("%-15s %10.0f %9.2f %9.2f %8.2f %10.3f %9.2f %9.2f %11.3f %9.2f\n", workload.name.c_str(),
                    f.draws, f.engineMs, f.hostMs, f.ownMs, f.ownMs * 1e6 / f.draws, f.allocationsPerGeneration,
                    f.peerMs, f.engineMs / f.peerMs, f.inlineHostMs);
    }
    std::printf("\ncost exponents, log2(variant / %s)\n", workloads.front().name.c_str());
    std::printf("%-15s %9s %9s %9s %9s %9s\n", "workload", "draws", "engine", "host", "own", "peer");
    for (const Workload& workload : workloads) {
        const Figures f(reporter, workload.name);
        std::printf("%-15s %9.3f %9.3f %9.3f %9.3f %9.3f\n", workload.name.c_str(), exponent(f.draws, base.draws),
                    exponent(f.engineMs, base.engineMs), exponent(f.hostMs, base.hostMs),
                    exponent(f.ownMs, base.ownMs), exponent(f.peerMs, base.peerMs));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Enough runs of every benchmark for a median that a shared machine does not move much.
    const double minimumSeconds = 2.0;
    const std::vector<Workload> all = workloads();
    for (const Workload& workload : all) {
        benchmark::RegisterBenchmark(("engine/" + workload.name).c_str(), engineBenchmark, workload)
            ->UseManualTime()
            ->MinTime(minimumSeconds)
            ->Unit(benchmark::kMillisecond);
#ifdef OZV_BENCH_PEER
        benchmark::RegisterBenchmark(("peer/" + workload.name).c_str(), peerBenchmark, workload)
            ->UseManualTime()
            ->MinTime(minimumSeconds)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, all);
    return 0;
}
