#pragma once

// Two hosts of one splitmix64 stream: one behind the engine's host interface, as the engine
// sees every host, and one with a plain member function, as the engine's random source once
// called its host directly. Both are defined in their own translation unit, so that no call
// is inlined, as no call from the engine to its host can be.

#include "mga/Host.h"

#include <cstdint>

namespace hostcall {

struct DirectHost {
    std::uint64_t state = 0x5eed;
    double randomNumber();
};

// Opaque to the caller, like the host the engine is given.
ozv::Host* interfaceHost();
DirectHost* directHost();

}  // namespace hostcall
