#pragma once

#include "mga/Host.h"
#include "random/RandomSource.h"

#include <vector>

namespace ozv {

// A random ring through all islands, built anew for every migration. order is a permutation
// of the island indices without a fixed point; the ring runs order[0] -> order[1] -> … ->
// order[ringSize-1] -> order[0], and destination[j] is the island that island j sends to.
struct MigrationRing {
    // Consecutive rejected exchanges after which the host's numbers are taken to be unable
    // ever to form a ring.
    static constexpr int maxRejectedAttempts = 1000000;

    std::vector<int> cells;  // destination, then order: one allocation of 2 * ringSize
    int* destination;
    int ringSize;
    RandomSource randomSource;
    int* order;

    // The storage of a ring for n >= 2 islands; no ring yet.
    MigrationRing(int n, Host* host);
    MigrationRing(const MigrationRing&) = delete;
    MigrationRing& operator=(const MigrationRing&) = delete;

    // A new ring: order 0 -> 1 -> … -> ringSize-1 -> 0, then scrambled once.
    void form();

    // passes * ringSize accepted exchanges of two entries of order, then destination rebuilt.
    void scramble(int passes);
};

}  // namespace ozv
