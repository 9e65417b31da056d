#pragma once

#include <cstdint>

namespace ozv::bench {

// Calls of the global operator new (every form) in this program so far.
std::uint64_t allocationCount();

}  // namespace ozv::bench
