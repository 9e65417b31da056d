/*
 * Runs the team's work on helper threads, each waiting for the count of its own doorbell to
 * change. The owner stores what the helpers must see before it rings. Ending the team rings every
 * helper a last time and joins it.
 */
#include "mga/WorkerTeam.h"

#include <algorithm>

namespace ozv {

WorkerTeam::WorkerTeam(int helperCount, Work work, void* context)
    : work(work), context(context), doorbells(new Doorbell[static_cast<std::size_t>(std::max(helperCount, 0))]) {
    helpers.reserve(static_cast<std::size_t>(std::max(helperCount, 0)));
    try {
        for (int member = 1; member <= helperCount; ++member) helpers.emplace_back([this, member] { serve(member); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // thread would terminate the process.
        end();  // the helpers already started, before the failure leaves
        throw;
    }
}

WorkerTeam::~WorkerTeam() { end(); }

void WorkerTeam::end() {
    // Relaxed is enough, since the ring that follows publishes the flag to the helper that sees
    // it.
    ending.store(true, std::memory_order_relaxed);
    for (std::size_t m = 0; m < helpers.size(); ++m) doorbells[m].rings.add(1);
    for (auto& helper : helpers) helper.join();
    helpers.clear();
}

void WorkerTeam::wake(int members, std::chrono::microseconds spinFor) {
    spinMicroseconds.store(spinFor.count(), std::memory_order_relaxed);
    const int woken = std::min(members - 1, static_cast<int>(helpers.size()));
    for (int m = 0; m < woken; ++m) doorbells[m].rings.add(1);
}

// A helper that wakes late, after the wake it was called for, simply joins the work then.
void WorkerTeam::serve(int member) {
    auto& rings = doorbells[static_cast<std::size_t>(member - 1)].rings;
    for (std::uint32_t seen = 0;;) {
        rings.await([seen](std::uint32_t now) { return now != seen; },
                    std::chrono::microseconds(spinMicroseconds.load(std::memory_order_relaxed)));
        // Several rings during the work lead to one further call; a ring after this load differs
        // from seen, so it is not lost.
        seen = rings.load();
        if (ending.load(std::memory_order_relaxed)) return;
        work(context, member);
    }
}

}  // namespace ozv
