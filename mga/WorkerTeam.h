#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace ozv {

// The threads of one parallel run: the calling thread and helpers of the library's own, which
// live as long as the team. run() hands one piece of work to every member at once, the caller
// being member 0, and returns on the caller once every member has finished it. Between pieces
// the helpers wait, spinning for a short while and then asleep, so that a run whose host
// takes long to evaluate leaves the processors to it.
//
// The work is a plain function and its context, so that handing it out allocates nothing. It
// must not throw: a run catches what its own work throws and carries it to the caller itself.
class WorkerTeam {
public:
    using Work = void (*)(void* context, int member);

    explicit WorkerTeam(int helpers);
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    int size() const { return static_cast<int>(helpers.size()) + 1; }
    void run(Work work, void* context);

private:
    void serve(int member);
    void end();

    std::vector<std::thread> helpers;
    std::atomic<std::uint32_t> round{0};  // advanced once per piece of work, and once to end
    std::atomic<int> unfinished{0};       // helpers still on the current piece
    Work work = nullptr;
    void* context = nullptr;
    bool ending = false;
};

// Waits until value no longer holds old: first by spinning for a few tens of microseconds,
// which costs less than sleeping when the wait is short, then asleep until notified.
template <typename T>
void awaitChange(const std::atomic<T>& value, T old);

}  // namespace ozv

#include "mga/awaitChange.ipp"
