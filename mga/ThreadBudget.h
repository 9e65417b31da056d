#pragma once

namespace ozv {

// The engine threads of all parallel runs in the process, together kept to the processors the
// process may use, so that runs at once share the machine instead of crowding it. A share is
// held by a parallel run for its whole life; at every step the run asks how many threads it
// may use now: its fair part of the processors among the parallel runs under way, at least its
// own calling thread. A run's results never depend on how many threads it got.
class ThreadShare {
public:
    ThreadShare();
    ~ThreadShare();
    ThreadShare(const ThreadShare&) = delete;
    ThreadShare& operator=(const ThreadShare&) = delete;

    // How many of wanted threads (its own included) the run may use now, at least 1.
    int threads(int wanted) const;
    // Whether no other parallel run is under way: then a thread of this run that waits may
    // spin on, since no other run could use its processor.
    bool alone() const;
};

// The processors this process may run on (at least 1): the budget of all shares together.
int processorBudget();

}  // namespace ozv
