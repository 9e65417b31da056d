#pragma once

#include "mga/Host.h"
#include "mga/RunStopped.h"
#include "random/SplitMix64.h"

#include <atomic>
#include <cstdint>

namespace ozv {

// A host that draws its random numbers itself, from a SplitMix64 stream of a given seed, and
// passes each generation's evaluation on to Evaluator (a host whose own randomNumber is never
// called). Final, so that the engine instantiated on it inlines every draw.
//
// It also watches a stop flag that another thread may set at any time: a 32-bit word, 0 while
// the run may go on. It reads the word every drawsPerStopCheck draws and before each
// evaluation, and throws RunStopped when it is set, so that a stop is noticed wherever the run
// is without a call out of the library. After the last generation's evaluation it no longer
// looks: a run whose evaluations are all done completes.
template <typename Evaluator>
class SeededHost final : public Host {
public:
    static constexpr int drawsPerStopCheck = 4096;

    // stopFlag may be null (nothing stops the run between callbacks); it must be aligned for
    // a 32-bit word and stay valid for the whole run.
    SeededHost(std::uint64_t seed, Evaluator* evaluator, std::int32_t* stopFlag, int generationCount)
        : stream(seed), evaluator(evaluator), stopFlag(stopFlag), generationsLeft(generationCount) {}

    double randomNumber() override {
        if (--drawsUntilStopCheck == 0) [[unlikely]] {
            drawsUntilStopCheck = drawsPerStopCheck;
            stopIfFlagged();
        }
        return stream.nextDouble();
    }

    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) override {
        stopIfFlagged();
        if (--generationsLeft == 0) stopFlag = nullptr;
        evaluator->evaluateGeneration(designBuffer, fitnessBuffer, count);
    }

    // The stream's state, for a test that follows the draws.
    const SplitMix64& randomStream() const { return stream; }

private:
    void stopIfFlagged() const {
        if (stopFlag && std::atomic_ref<std::int32_t>(*stopFlag).load(std::memory_order_relaxed) != 0)
            throw RunStopped{};
    }

    SplitMix64 stream;
    Evaluator* evaluator;  // not owned
    std::int32_t* stopFlag;
    int generationsLeft;
    int drawsUntilStopCheck = drawsPerStopCheck;
};

}  // namespace ozv
