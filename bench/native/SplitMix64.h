#pragma once

#include "random/SplitMix64.h"

namespace ozv::bench {

// The in-process random stream of the benchmarks: the library's own splitmix64, the stream
// that executeMIGASeeded draws and the kit's SplitMix64 gives.
using SplitMix64 = ozv::SplitMix64;

}  // namespace ozv::bench
