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

// Each iteration is one whole run over the in-process host, timed, and then the same host
// calls made by a replay, timed apart: the engine's own time is the difference.
void engineBenchmark(benchmark::State& state, const Workload& workload) {
    const EngineArguments arguments(workload);
    const std::uint64_t seed = 1;
    const RunRecord record = recordRun(arguments, seed);
    double runSeconds = 0.0;
    double hostSeconds = 0.0;
    double sink = 0.0;
    for (auto _ : state) {
        InProcessHost host(seed, workload.variableCount);
        Clock::time_point start = Clock::now();
        sink += runEngine(arguments, host);
        const double run = secondsSince(start);
        state.SetIterationTime(run);

        InProcessHost replayHost(seed, workload.variableCount);
        start = Clock::now();
        sink += replayHostCalls(record, replayHost);
        hostSeconds += secondsSince(start);
        runSeconds += run;
    }
    benchmark::DoNotOptimize(sink);
    const auto draws = static_cast<double>(record.draws);
    state.counters["draws"] = draws;
    state.counters["host ms"] = benchmark::Counter(hostSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["engine ns/draw"] =
        benchmark::Counter((runSeconds - hostSeconds) * 1e9 / draws, benchmark::Counter::kAvgIterations);
    state.counters["allocs/gen"] = record.allocationsPerGeneration;
}

#ifdef OZV_BENCH_PEER
void peerBenchmark(benchmark::State& state, const Workload& workload) {
    std::uint32_t seed = 1;
    double bestSum = 0.0;
    double allocationsSum = 0.0;
    long long evaluations = 0;
    for (auto _ : state) {
        const std::uint64_t allocationsBefore = allocationCount();
        const Clock::time_point start = Clock::now();
        const PeerRun run = runPagmoPeer(workload, seed++);
        state.SetIterationTime(secondsSince(start));
        allocationsSum += static_cast<double>(allocationCount() - allocationsBefore) / workload.generationCount;
        bestSum += run.bestValue;
        evaluations = run.evaluations;
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.counters["best"] = benchmark::Counter(bestSum, benchmark::Counter::kAvgIterations);
    state.counters["allocs/gen"] = benchmark::Counter(allocationsSum, benchmark::Counter::kAvgIterations);
}
#endif

// Every repetition's time per run (seconds) and counters, by benchmark name, for the summary;
// when only the aggregates are reported, their medians stand in.
struct Sample {
    double seconds;
    benchmark::UserCounters counters;
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Every benchmark here reports in milliseconds.
            const Sample sample{run.GetAdjustedRealTime() / 1e3, run.counters};
            if (run.run_type == Run::RT_Iteration)
                repetitions[run.run_name.function_name].push_back(sample);
            else if (run.aggregate_name == "median")
                medians[run.run_name.function_name].push_back(sample);
        }
    }

    // The median over the repetitions of a benchmark's time per run, or of one of its
    // counters; NaN if the benchmark did not run.
    double median(const std::string& name, const char* counter = nullptr) const {
        auto found = repetitions.find(name);
        if (found == repetitions.end()) found = medians.find(name);
        if (found == medians.end()) return NAN;
        std::vector<double> values;
        for (const Sample& sample : found->second) {
            if (!counter) {
                values.push_back(sample.seconds);
                continue;
            }
            const auto value = sample.counters.find(counter);
            if (value != sample.counters.end()) values.push_back(value->second.value);
        }
        if (values.empty()) return NAN;
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    }

private:
    std::map<std::string, std::vector<Sample>> repetitions;
    std::map<std::string, std::vector<Sample>> medians;
};

double exponent(double variant, double base) { return std::log2(variant / base); }

void printSummary(const SummaryReporter& reporter, const std::vector<Workload>& workloads) {
    const std::string base = workloads.front().name;
    const auto engineOwn = [&reporter](const std::string& name) {
        return reporter.median("engine/" + name) - reporter.median("engine/" + name, "host ms") / 1e3;
    };
    std::printf("\nmedians over the repetitions; times per run; peer = the serial peer on the same work\n");
    std::printf("%-15s %9s %9s %9s %9s %10s %9s %11s\n", "workload", "draws", "engine ms", "host ms", "own ms",
                "own ns/dr", "allocs/g", "peer ms");
    for (const Workload& workload : workloads) {
        const std::string& name = workload.name;
        std::printf("%-15s %9.4g %9.2f %9.2f %9.2f %10.3f %9.2f %11.2f\n", name.c_str(),
                    reporter.median("engine/" + name, "draws"), reporter.median("engine/" + name) * 1e3,
                    reporter.median("engine/" + name, "host ms"), engineOwn(name) * 1e3,
                    reporter.median("engine/" + name, "engine ns/draw"),
                    reporter.median("engine/" + name, "allocs/gen"), reporter.median("peer/" + name) * 1e3);
    }
    std::printf("\ncost exponents, log2(variant / %s); engine/peer = engine ms / peer ms\n", base.c_str());
    std::printf("%-15s %9s %9s %9s %9s %11s\n", "workload", "draws", "engine", "own", "peer", "engine/peer");
    for (const Workload& workload : workloads) {
        const std::string& name = workload.name;
        std::printf("%-15s %9.3f %9.3f %9.3f %9.3f %11.3f\n", name.c_str(),
                    exponent(reporter.median("engine/" + name, "draws"), reporter.median("engine/" + base, "draws")),
                    exponent(reporter.median("engine/" + name), reporter.median("engine/" + base)),
                    exponent(engineOwn(name), engineOwn(base)),
                    exponent(reporter.median("peer/" + name), reporter.median("peer/" + base)),
                    reporter.median("engine/" + name) / reporter.median("peer/" + name));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Workload> all = workloads();
    for (const Workload& workload : all) {
        benchmark::RegisterBenchmark(("engine/" + workload.name).c_str(), engineBenchmark, workload)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
#ifdef OZV_BENCH_PEER
        benchmark::RegisterBenchmark(("peer/" + workload.name).c_str(), peerBenchmark, workload)
            ->UseManualTime()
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
