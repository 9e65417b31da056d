#pragma once

#include "mga/Host.h"
#include "mga/SeededStream.h"

#include <cstdint>

namespace ozv {

// A host that draws its random numbers itself, from a SplitMix64 stream of a given seed, and
// passes each generation's evaluation on to Evaluator (a host whose own randomNumber is never
// called). Final, so that the engine instantiated on it inlines every draw.
//
// It also watches a stop flag that another thread may set at any time (see SeededStream): it
// reads the word every drawsPerStopCheck draws and before each evaluation, and throws
// RunStopped when it is set. After the last generation's evaluation it no longer looks: a run
// whose evaluations are all done completes.
template <typename Evaluator>
class SeededHost final : public Host {
public:
    static constexpr int drawsPerStopCheck = SeededStream::drawsPerStopCheck;

    // stopFlag may be null (nothing stops the run between callbacks); it must be aligned for
    // a 32-bit word and stay valid for the whole run.
    SeededHost(std::uint64_t seed, Evaluator* evaluator, std::int32_t* stopFlag, int generationCount)
        : draws(seed, stopFlag), evaluator(evaluator), generationsLeft(generationCount) {}

    double randomNumber() override { return draws.randomNumber(); }

    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) override {
        draws.stopIfFlagged();
        if (--generationsLeft == 0) draws.stopFlag = nullptr;
        evaluator->evaluateGeneration(designBuffer, fitnessBuffer, count);
    }

    // The stream's state, for a test that follows the draws.
    const SplitMix64& randomStream() const { return draws.stream; }

private:
    SeededStream draws;
    Evaluator* evaluator;  // not owned
    int generationsLeft;
};

}  // namespace ozv
