#pragma once

#include "mga/MigrationRing.h"

#include "mga/RunFailure.h"

#include <string>
#include <utility>

namespace ozv {

template <typename HostType>
BasicMigrationRing<HostType>::BasicMigrationRing(int n, HostType* host)
    : cells(2 * static_cast<std::size_t>(n)),
      destination(cells.data()),
      ringSize(n),
      randomSource(host),
      order(cells.data() + n) {}

template <typename HostType>
void BasicMigrationRing<HostType>::form() {
    for (int j = 0; j < ringSize; ++j) order[j] = (j + 1) % ringSize;
    scramble(1);
}

// An exchange that would leave some island sending to itself is rejected and does not count;
// its two draws are spent all the same. With two or three islands only the exchanges of an
// entry with itself are accepted.
template <typename HostType>
void BasicMigrationRing<HostType>::scramble(int passes) {
    int rejectedInARow = 0;
    for (int accepted = 0; accepted < passes * ringSize;) {
        const int u = randomSource.below(ringSize);
        const int v = randomSource.below(ringSize);
        if (order[u] == v || order[v] == u) {
            if (++rejectedInARow == maxRejectedAttempts)
                throw RunFailure("the host's random numbers did not form a migration ring: " +
                                 std::to_string(maxRejectedAttempts) + " attempts in a row were rejected");
            continue;
        }
        rejectedInARow = 0;
        std::swap(order[u], order[v]);
        ++accepted;
    }
    for (int j = 0; j < ringSize; ++j) destination[order[j]] = order[(j + 1) % ringSize];
}

}  // namespace ozv
