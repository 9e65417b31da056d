#pragma once

#include <atomic>
#include <chrono>

namespace ozv {

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

template <typename T>
void awaitChange(const std::atomic<T>& value, T old) {
    constexpr auto spinFor = std::chrono::microseconds(20);
    const auto start = std::chrono::steady_clock::now();
    for (int spin = 1;; ++spin) {
        if (value.load(std::memory_order_acquire) != old) return;
        spinPause();
        if (spin % 128 == 0 && std::chrono::steady_clock::now() - start > spinFor) break;
    }
    while (value.load(std::memory_order_acquire) == old) value.wait(old, std::memory_order_acquire);
}

}  // namespace ozv
