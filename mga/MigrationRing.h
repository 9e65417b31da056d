#pragma once

#include "mga/Host.h"
#include "mga/RandomSource.h"

#include <vector>

namespace ozv {

// A random ring through all islands, built anew for every migration. order is a permutation
// of the island indices without a fixed point; the ring runs order[0] -> order[1] -> … ->
// order[ringSize-1] -> order[0], and destination[j] is the island that island j sends to.
// The member functions are defined in MigrationRing.ipp.
template <typename HostType>
struct BasicMigrationRing {
    // Consecutive rejected exchanges after which the host's numbers are taken to be unable
    // ever to form a ring.
    static constexpr int maxRejectedAttempts = 1000000;

    std::vector<int> cells;  // destination, then order: one allocation of 2 * ringSize
    int* destination;
    int ringSize;
    BasicRandomSource<HostType> randomSource;
    int* order;

    // The storage of a ring for n >= 2 islands; no ring yet.
    BasicMigrationRing(int n, HostType* host);
    BasicMigrationRing(const BasicMigrationRing&) = delete;
    BasicMigrationRing& operator=(const BasicMigrationRing&) = delete;

    // A new ring: order 0 -> 1 -> … -> ringSize-1 -> 0, then scrambled once.
    void form();

    // passes * ringSize accepted exchanges of two entries of order, then destination rebuilt.
    void scramble(int passes);
};

using MigrationRing = BasicMigrationRing<Host>;
extern template struct BasicMigrationRing<Host>;  // instantiated in engine.cpp

}  // namespace ozv
