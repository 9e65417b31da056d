#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace ozv {

// A 32-bit count that threads wait on: a waiter spins for a while, which costs less than
// sleeping when the wait is short, then sleeps in the kernel until the count changes. A
// change makes a call into the kernel only when some thread sleeps on this very count.
class Waitable {
public:
    std::uint32_t load() const { return value.load(std::memory_order_acquire); }
    void store(std::uint32_t v) {
        value.store(v, std::memory_order_seq_cst);
        wakeSleepers();
    }
    // Adds delta (wrapping) and returns the count before.
    std::uint32_t add(std::uint32_t delta) {
        const std::uint32_t before = value.fetch_add(delta, std::memory_order_seq_cst);
        wakeSleepers();
        return before;
    }

    // Takes one off the count, waking the sleepers only when it reaches 0.
    void countDown() {
        if (value.fetch_sub(1, std::memory_order_seq_cst) == 1) wakeSleepers();
    }

    // Returns once done(count) holds; done must hold, once it holds, until the caller acts.
    // Spins for spinFor before it sleeps.
    template <typename Done>
    void await(Done&& done, std::chrono::microseconds spinFor) const;

private:
    void wakeSleepers() {
        if (sleepers.load(std::memory_order_seq_cst) > 0) wakeAll();
    }
    void wakeAll();
    void sleepWhile(std::uint32_t seen) const;  // unless the count is no longer seen

    std::atomic<std::uint32_t> value{0};
    mutable std::atomic<int> sleepers{0};
};

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The sleeper is counted before it reads the count for the last time, and a change is made
// before the sleepers are read: either the change sees the sleeper and wakes it, or the sleeper
// sees the change and does not sleep.
template <typename Done>
void Waitable::await(Done&& done, std::chrono::microseconds spinFor) const {
    const auto start = std::chrono::steady_clock::now();
    for (int spin = 1;; ++spin) {
        if (done(value.load(std::memory_order_acquire))) return;
        spinPause();
        if (spin % 128 == 0 && std::chrono::steady_clock::now() - start > spinFor) break;
    }
    for (;;) {
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        const std::uint32_t seen = value.load(std::memory_order_seq_cst);
        if (!done(seen)) sleepWhile(seen);
        sleepers.fetch_sub(1, std::memory_order_relaxed);
        if (done(value.load(std::memory_order_acquire))) return;
    }
}

}  // namespace ozv
