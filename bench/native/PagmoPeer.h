#pragma once

#include "Workload.h"

#include <cstdint>

namespace ozv::bench {

// The same work done by the peer library's simple genetic algorithm, serially: the islands'
// populations evolved one after another in one thread, migrationInterval generations at a
// time, with ring migration by hand in between.
struct PeerRun {
    double bestValue;          // smallest Rastrigin value in the final populations
    long long evaluations;     // fitness evaluations, the initial populations' included
};

PeerRun runPagmoPeer(const Workload& workload, std::uint32_t seed);

}  // namespace ozv::bench
