/*
 * Steps a splitmix64 state once per draw and hands out two process-wide hosts over it. Each host
 * owns its state, so drawing from one leaves the other's sequence where it was.
 */
#include "hosts.h"

namespace hostcall {
namespace {

double next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    // The shift keeps the top 53 bits, as many as a double holds exactly, so the result lies in
    // [0, 1) and never rounds up to 1.
    return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
}

class SplitMixHost final : public ozv::Host {
public:
    double randomNumber() override { return next(state_); }
    void evaluateGeneration(const double*, double* fitness, int count) override {
        for (int k = 0; k < count; ++k) fitness[k] = 0.0;
    }

private:
    std::uint64_t state_ = 0x5eed;
};

}  // namespace

double DirectHost::randomNumber() { return next(state); }

ozv::Host* interfaceHost() {
    static SplitMixHost host;
    return &host;
}

DirectHost* directHost() {
    static DirectHost host;
    return &host;
}

}  // namespace hostcall
