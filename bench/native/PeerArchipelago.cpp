// W as a whole process of the peer library, its islands on threads: an archipelago of 10
// islands of 50 on a ring, each island evolved by the peer's simple genetic algorithm on a
// thread of its own, 5 generations at a time between migrations, 40 times (200 generations).
// The settings are PagmoPeer's (single-point crossover at rate 1.0, uniform mutation at 0.02,
// tournaments of 25); migration is the archipelago's own, its best individual to the next
// island. The contender of the kit's whole process of W (scripts/bench whole).
//
// usage: ozv-miga-peer-archipelago [seed=1]; prints the best value and the evaluations.

#include "GrayRastrigin.h"
#include "Workload.h"

#include <pagmo/algorithm.hpp>
#include <pagmo/algorithms/sga.hpp>
#include <pagmo/archipelago.hpp>
#include <pagmo/problem.hpp>
#include <pagmo/topologies/ring.hpp>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace ozv::bench;
    const auto seed = static_cast<unsigned>(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1);
    const Workload w{.name = "W"};
    const pagmo::problem problem{GrayRastrigin{w.variableCount, w.bitsPerVariable}};
    const pagmo::algorithm algorithm{pagmo::sga(static_cast<unsigned>(w.migrationInterval), w.crossoverRate, 1.0,
                                                2.0 * w.mutationRate, 0.5, static_cast<unsigned>(w.tournamentSize()),
                                                "single", "uniform", "tournament", seed)};
    pagmo::archipelago archipelago{pagmo::topology{pagmo::ring{}}, static_cast<pagmo::archipelago::size_type>(w.islandCount),
                                   algorithm, problem, static_cast<pagmo::population::size_type>(w.populationSize), seed};
    archipelago.evolve(static_cast<unsigned>(w.generationCount / w.migrationInterval));
    archipelago.wait_check();

    double best = HUGE_VAL;
    long long evaluations = 0;
    for (const auto& island : archipelago) {
        const auto population = island.get_population();
        best = std::min(best, population.champion_f()[0]);
        evaluations += static_cast<long long>(population.get_problem().get_fevals());
    }
    std::printf("peer archipelago: seed %u, %zu islands, best value %.6g after %lld evaluations\n", seed,
                archipelago.size(), best, evaluations);
    return 0;
}
