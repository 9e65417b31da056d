#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace ozv {

// Helper threads of the library's own for one parallel run, living as long as the team. wake()
// calls the team's work on every helper that is not already in it; the work finds out itself
// what there is to do, and returns when it finds nothing. Between wakes the helpers wait,
// spinning for a short while and then asleep, so that a run whose host takes long to evaluate
// leaves the processors to it.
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
    void wake();

private:
    void serve(int member);
    void end();

    Work work;
    void* context;
    std::vector<std::thread> helpers;
    std::atomic<std::uint32_t> round{0};  // advanced at every wake, and once to end
    std::atomic<bool> ending{false};
};

// Waits until value no longer holds old: first by spinning for a few tens of microseconds,
// which costs less than sleeping when the wait is short, then asleep until notified.
template <typename T>
void awaitChange(const std::atomic<T>& value, T old);

}  // namespace ozv

#include "mga/awaitChange.ipp"
