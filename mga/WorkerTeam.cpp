#include "mga/WorkerTeam.h"

namespace ozv {

WorkerTeam::WorkerTeam(int helperCount, Work work, void* context) : work(work), context(context) {
    helpers.reserve(static_cast<std::size_t>(helperCount));
    try {
        for (int member = 1; member <= helperCount; ++member) helpers.emplace_back([this, member] { serve(member); });
    } catch (...) {
        end();  // the helpers already started, before the failure leaves
        throw;
    }
}

WorkerTeam::~WorkerTeam() { end(); }

void WorkerTeam::end() {
    if (helpers.empty()) return;
    ending.store(true, std::memory_order_relaxed);
    round.fetch_add(1, std::memory_order_release);
    round.notify_all();
    for (auto& helper : helpers) helper.join();
    helpers.clear();
}

void WorkerTeam::wake() {
    if (helpers.empty()) return;
    round.fetch_add(1, std::memory_order_release);
    round.notify_all();
}

// A helper that wakes late, after the round it was woken for, simply joins the work then.
void WorkerTeam::serve(int member) {
    for (std::uint32_t seen = 0;;) {
        awaitChange(round, seen);
        seen = round.load(std::memory_order_acquire);
        if (ending.load(std::memory_order_relaxed)) return;
        work(context, member);
    }
}

}  // namespace ozv
