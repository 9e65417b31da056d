/*
 * Divides the processors among the parallel runs of the process by counting live shares in one
 * atomic, which a share raises on construction and lowers on destruction.
 */
#include "mga/ThreadBudget.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace ozv {
namespace {

// Parallel runs under way in the process.
std::atomic<int> runsUnderWay{0};

}  // namespace

int processorBudget() {
    // Measured at the first call and kept, so a later change of affinity goes unnoticed.
    static const int budget = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }();
    return budget;
}

ThreadShare::ThreadShare() { runsUnderWay.fetch_add(1, std::memory_order_relaxed); }

ThreadShare::~ThreadShare() { runsUnderWay.fetch_sub(1, std::memory_order_relaxed); }

int ThreadShare::threads(int wanted) const {
    const int runs = std::max(1, runsUnderWay.load(std::memory_order_relaxed));
    // 16 processors over 3 runs give 5 threads; over 20 runs the quotient 0 becomes 1.
    return std::clamp(processorBudget() / runs, 1, std::max(1, wanted));
}

bool ThreadShare::alone() const { return runsUnderWay.load(std::memory_order_relaxed) <= 1; }

}  // namespace ozv
