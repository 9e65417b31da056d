#pragma once

#include "mga/RunStopped.h"
#include "random/SplitMix64.h"

#include <atomic>
#include <cstdint>

namespace ozv {

// The library's own random numbers for one thread of a run: a SplitMix64 stream, and a stop
// flag that another thread may set at any time (a 32-bit word, 0 while the run may go on),
// read every drawsPerStopCheck draws of this stream. A set flag ends the run with RunStopped
// wherever it is, without a call out of the library.
//
// It has the random number of the engine's host and nothing else, so that an engine bound to
// it makes its draws inline; the seeded host and every thread of a parallel run draw through
// one of these.
struct SeededStream {
    static constexpr int drawsPerStopCheck = 4096;

    SplitMix64 stream;
    std::int32_t* stopFlag;  // null: nothing stops the run between evaluations
    int drawsUntilStopCheck = drawsPerStopCheck;

    // stopFlag may be null; otherwise it must be aligned for a 32-bit word and stay valid for
    // as long as the stream draws.
    SeededStream(std::uint64_t seed, std::int32_t* stopFlag) : stream(seed), stopFlag(stopFlag) {}

    double randomNumber() {
        if (--drawsUntilStopCheck == 0) [[unlikely]] {
            drawsUntilStopCheck = drawsPerStopCheck;
            stopIfFlagged();
        }
        return stream.nextDouble();
    }

    void stopIfFlagged() const {
        if (stopFlag && std::atomic_ref<std::int32_t>(*stopFlag).load(std::memory_order_relaxed) != 0)
            throw RunStopped{};
    }
};

}  // namespace ozv
