// The cost of one draw through the engine's host interface beside the same draw through a
// direct member call, over the same in-process stream: below(2) as creation draws each gene,
// and uniform() against a rate as mutation draws each gene. Reports the time per draw.

#include "hosts.h"
#include "mga/RandomSource.h"

#include <benchmark/benchmark.h>

namespace {

// The random source as it was before the interface: the same code over a concrete host.
struct DirectSource {
    hostcall::DirectHost* host;
    double uniform() { return host->randomNumber(); }
    int below(int n) {
        const double r = host->randomNumber();
        if (!(r >= 0.0 && r < 1.0)) throw ozv::RunFailure("out of range");
        return static_cast<int>(r * static_cast<double>(n));
    }
};

constexpr int drawsPerIteration = 1 << 16;

void perDraw(benchmark::State& state) {
    // Seconds per draw, printed with its SI prefix: "3.1n" is 3.1 ns.
    state.counters["perDraw"] = benchmark::Counter(static_cast<double>(state.iterations()) * drawsPerIteration,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Source>
void genes(benchmark::State& state, Source source) {
    for (auto _ : state) {
        int ones = 0;
        for (int k = 0; k < drawsPerIteration; ++k) ones += source.below(2);
        benchmark::DoNotOptimize(ones);
    }
    perDraw(state);
}

template <typename Source>
void mutation(benchmark::State& state, Source source) {
    const double rate = 0.01;
    for (auto _ : state) {
        int flips = 0;
        for (int k = 0; k < drawsPerIteration; ++k) flips += source.uniform() < rate;
        benchmark::DoNotOptimize(flips);
    }
    perDraw(state);
}

void belowThroughTheInterface(benchmark::State& state) { genes(state, ozv::RandomSource(hostcall::interfaceHost())); }
void belowDirect(benchmark::State& state) { genes(state, DirectSource{hostcall::directHost()}); }
void uniformThroughTheInterface(benchmark::State& state) {
    mutation(state, ozv::RandomSource(hostcall::interfaceHost()));
}
void uniformDirect(benchmark::State& state) { mutation(state, DirectSource{hostcall::directHost()}); }

}  // namespace

// Interleaved, so that a drift of the machine's speed shows in both.
BENCHMARK(belowThroughTheInterface)->Repetitions(5);
BENCHMARK(belowDirect)->Repetitions(5);
BENCHMARK(uniformThroughTheInterface)->Repetitions(5);
BENCHMARK(uniformDirect)->Repetitions(5);

BENCHMARK_MAIN();
