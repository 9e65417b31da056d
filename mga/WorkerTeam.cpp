#include "mga/WorkerTeam.h"

namespace ozv {

WorkerTeam::WorkerTeam(int helperCount) {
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
    ending = true;
    round.fetch_add(1, std::memory_order_release);
    round.notify_all();
    for (auto& helper : helpers) helper.join();
    helpers.clear();
}

void WorkerTeam::run(Work newWork, void* newContext) {
    work = newWork;
    context = newContext;
    if (!helpers.empty()) {
        unfinished.store(static_cast<int>(helpers.size()), std::memory_order_relaxed);
        round.fetch_add(1, std::memory_order_release);
        round.notify_all();
    }
    work(context, 0);
    for (int left; (left = unfinished.load(std::memory_order_acquire)) != 0;) awaitChange(unfinished, left);
}

void WorkerTeam::serve(int member) {
    for (std::uint32_t seen = 0;;) {
        awaitChange(round, seen);
        seen = round.load(std::memory_order_acquire);
        if (ending) return;
        work(context, member);
        if (unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) unfinished.notify_all();
    }
}

}  // namespace ozv
