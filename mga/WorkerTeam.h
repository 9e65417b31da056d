#pragma once

#include "mga/Waitable.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace ozv {

// Helper threads of the library's own for one parallel run, living as long as the team.
// wake(n) calls the team's work on the first n - 1 helpers (member 0 being the thread that owns
// the team), each that is not already in it; the work finds out itself what there is to do,
// and returns when it finds nothing. Between wakes a helper waits, spinning for as long as the
// last wake said and then asleep, so that a run whose host takes long to evaluate, or a run
// that may use few threads for now, leaves the processors to others.
//
// The work is a plain function and its context, so that waking the team allocates nothing. It
// must not throw: the run catches what its tasks throw and carries it to the caller itself.
class WorkerTeam {
public:
    using Work = void (*)(void* context, int member);

    // Members 1 … helpers; member 0 is the thread that owns the team.
    WorkerTeam(int helpers, Work work, void* context);
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    int size() const { return static_cast<int>(helpers.size()) + 1; }
    // Wakes members - 1 helpers; each spins for spinFor once its work is done before it sleeps.
    void wake(int members, std::chrono::microseconds spinFor);

private:
    // What a helper waits on, on a cache line of its own: advanced at every wake, and once to end.
    struct alignas(64) Doorbell {
        Waitable rings;
    };

    void serve(int member);
    void end();

    Work work;
    void* context;
    std::unique_ptr<Doorbell[]> doorbells;  // doorbells[m - 1] is member m's
    std::vector<std::thread> helpers;
    std::atomic<bool> ending{false};
    std::atomic<std::int64_t> spinMicroseconds{0};
};

}  // namespace ozv
