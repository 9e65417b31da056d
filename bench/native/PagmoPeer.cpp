/*
 * Runs a workload on pagmo's simple genetic algorithm, with the islands held as plain populations
 * in one vector. Evolution and migration alternate: each epoch evolves every island by one
 * migration interval, then the best individuals move along a freshly shuffled ring. At the end the
 * islands' champions and evaluation counts are reduced to one result.
 */
#include "PagmoPeer.h"

#include "GrayRastrigin.h"

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/sga.hpp>
#include <pagmo/population.hpp>
#include <pagmo/problem.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ozv::bench {
namespace {

// Indices of a population's individuals, best (smallest value) first.
std::vector<std::size_t> bestFirst(const pagmo::population& population) {
    const auto& values = population.get_f();
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only the first objective is compared. The sort is not stable, so individuals of equal value
    // may come in any order.
    std::sort(order.begin(), order.end(), [&values](std::size_t a, std::size_t b) { return values[a][0] < values[b][0]; });
    return order;
}

// Along a new random ring, each island's best migrantCount individuals replace the worst of
// the next island. All emigrants are taken before any island receives its immigrants.
void migrateAlongRing(std::vector<pagmo::population>& islands, int migrantCount, std::mt19937& random) {
    // The shuffled indices are read as a cycle: for {2, 0, 1}, island 2 sends to 0, 0 to 1 and 1
    // to 2. A lone island sends to itself.
    std::vector<std::size_t> ring(islands.size());
    std::iota(ring.begin(), ring.end(), std::size_t{0});
    std::shuffle(ring.begin(), ring.end(), random);

    // Indexed by the sending island, not by its place in the ring. The pairs are copies, so
    // overwriting an island later cannot change what it sends.
    std::vector<std::vector<std::pair<pagmo::vector_double, pagmo::vector_double>>> emigrants(islands.size());
    for (std::size_t i = 0; i < islands.size(); ++i) {
        const auto order = bestFirst(islands[i]);
        for (int m = 0; m < migrantCount; ++m)
            emigrants[i].emplace_back(islands[i].get_x()[order[m]], islands[i].get_f()[order[m]]);
    }
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const std::size_t from = ring[k];
        pagmo::population& to = islands[ring[(k + 1) % ring.size()]];
        const auto order = bestFirst(to);
        // Counts back from the worst: of 50 individuals the first migrant replaces order[49], the
        // second order[48]. The migrant count must not exceed the population size. Passing the
        // known fitness along with the genes spares a new evaluation.
        for (int m = 0; m < migrantCount; ++m)
            to.set_xf(order[order.size() - 1 - static_cast<std::size_t>(m)], emigrants[from][m].first,
                      emigrants[from][m].second);
    }
}

}  // namespace

PeerRun runPagmoPeer(const Workload& workload, std::uint32_t seed) {
    const pagmo::problem problem{GrayRastrigin{workload.variableCount, workload.bitsPerVariable}};
    const auto populationSize = static_cast<pagmo::population::size_type>(workload.populationSize);
    std::vector<pagmo::population> islands;
    islands.reserve(static_cast<std::size_t>(workload.islandCount));
    // Every island gets its own seed, so the initial populations differ while the run stays
    // repeatable.
    for (int i = 0; i < workload.islandCount; ++i) islands.emplace_back(problem, populationSize, seed + 1000u + i);

    // Uniform mutation redraws a gene in {0, 1}, which flips it half the time: twice the
    // engine's rate gives the same flips per gene.
    const pagmo::algorithm algorithm{pagmo::sga(static_cast<unsigned>(workload.migrationInterval),
                                                workload.crossoverRate, 1.0, 2.0 * workload.mutationRate, 0.5,
                                                static_cast<unsigned>(workload.tournamentSize()), "single",
                                                "uniform", "tournament", seed)};
    std::mt19937 ringRandom(seed);
    // Whole epochs only: 200 generations at an interval of 5 give 40, and so would 203.
    const int epochs = workload.generationCount / workload.migrationInterval;
    for (int epoch = 1; epoch <= epochs; ++epoch) {
        for (pagmo::population& island : islands) island = algorithm.evolve(std::move(island));
        // No migration follows the last epoch, so 40 epochs have 39 migrations.
        if (epoch < epochs) migrateAlongRing(islands, workload.migrantCount(), ringRandom);
    }

    PeerRun result{HUGE_VAL, 0};
    for (const pagmo::population& island : islands) {
        result.bestValue = std::min(result.bestValue, island.champion_f()[0]);
        // Each population holds its own copy of the problem with its own counter, so the counts
        // are summed.
        result.evaluations += static_cast<long long>(island.get_problem().get_fevals());
    }
    return result;
}

}  // namespace ozv::bench
