#include "mga/ThreadBudget.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace ozv {
namespace {

// Engine threads of the parallel runs under way: their callers and their helpers.
std::atomic<int> threadsInUse{0};

}  // namespace

int processorBudget() {
    static const int budget = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    }();
    return budget;
}

ThreadLease::ThreadLease(int threads) {
    const int wanted = std::max(0, threads - 1);
    int inUse = threadsInUse.fetch_add(1, std::memory_order_relaxed) + 1;
    for (;;) {
        const int grant = std::clamp(processorBudget() - inUse, 0, wanted);
        if (grant == 0) return;
        if (threadsInUse.compare_exchange_weak(inUse, inUse + grant, std::memory_order_relaxed)) {
            granted = grant;
            return;
        }
    }
}

ThreadLease::~ThreadLease() { threadsInUse.fetch_sub(1 + granted, std::memory_order_relaxed); }

}  // namespace ozv
