#pragma once

namespace ozv {

// The engine threads of all parallel runs in the process, together kept to the processors the
// process may use, so that runs started at once share the machine instead of crowding it.
// A lease counts its caller's own thread first, then grants as many of the helpers it asks
// for as the budget still holds (possibly none) and gives them back when it goes. A run's
// results never depend on how many helpers it got.
class ThreadLease {
public:
    // threads counts the caller: threads - 1 helpers are asked for.
    explicit ThreadLease(int threads);
    ~ThreadLease();
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;

    int helpers() const { return granted; }

private:
    int granted = 0;
};

// The processors this process may run on (at least 1): the budget of all leases together.
int processorBudget();

}  // namespace ozv
