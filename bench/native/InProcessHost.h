#pragma once

#include "SplitMix64.h"
#include "rastrigin.h"

#include "mga/Host.h"

#include <cstdint>

namespace ozv::bench {

// The fastest host a run can have: splitmix64 numbers and native Rastrigin in the process,
// fitness = -Rastrigin since the engine maximises.
class InProcessHost final : public ozv::Host {
public:
    InProcessHost(std::uint64_t seed, int variableCount) : random(seed), variableCount(variableCount) {}

    double randomNumber() override { return random.nextDouble(); }

    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) override {
        for (int i = 0; i < count; ++i)
            fitnessBuffer[i] = -rastrigin(designBuffer + static_cast<std::ptrdiff_t>(i) * variableCount, variableCount);
    }

private:
    SplitMix64 random;
    int variableCount;
};

}  // namespace ozv::bench
