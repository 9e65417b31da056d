// The native benchmarks of the engine and of its peer, in one program and one run, over the
// standard workload W and its variants, each of which doubles one quantity. After the usual
// table it prints a summary: the engine's time beside the peer's, and the cost exponents of
// every doubled quantity, log2(cost of the variant / cost of W).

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

// Every iteration's time and counters, by benchmark name, for the summary.
struct Sample {
    double seconds;
    benchmark::UserCounters counters;
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<Sample>> samples;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                samples[run.run_name.function_name].push_back(
                    {run.real_accumulated_time / static_cast<double>(run.iterations), run.counters});
    }

    // The median over the repetitions of a benchmark's time per run, or of one counter; NaN if
    // the benchmark did not run.
    double median(const std::string& name, const char* counter = nullptr) const {
        const auto found = samples.find(name);
        if (found == samples.end()) return NAN;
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
};

void printSummary(const SummaryReporter& reporter, const std::vector<Workload>& workloads) {
    const std::string base = workloads.front().name;
    const double peerBase = reporter.median("peer/" + base);
    std::printf("\nmedian time per run, ms; exponent = log2(variant / %s)\n", base.c_str());
    std::printf("%-16s %10s %8s\n", "workload", "peer ms", "exp");
    for (const Workload& workload : workloads) {
        const double peer = reporter.median("peer/" + workload.name);
        std::printf("%-16s %10.2f %8.3f\n", workload.name.c_str(), peer * 1e3, std::log2(peer / peerBase));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<Workload> all = workloads();
    for (const Workload& workload : all) {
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
