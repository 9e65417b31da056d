#pragma once

#include "mga/RunArguments.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ozv {

// Bytes that one run takes from the process: every island's individuals at full length (the
// population, the next population, the immigrants, the archive, the ranking candidates and the
// island's best), its bit order and steps, the engine's batch buffers and best, and the host's
// side of one generation (the array of every design it receives and its fitness values).
// The arguments must have passed checkRunArguments. Saturates at UINT64_MAX.
std::uint64_t runMemoryNeeded(const RunArguments& arguments);

// One bound on how much more memory the process can have, and what sets it.
struct MemoryRoom {
    std::uint64_t bytes;
    std::string source;
};

// What the kernel would let the process have before it refused an allocation or killed the
// process: the address-space limit less the process's virtual size; for the process's memory
// cgroup and every cgroup above it that has a limit, the limit less the memory in use (the
// page cache that it could drop not counted); the machine's available memory and free swap.
// Reads /proc and the cgroup file systems, all under root ("" for the real ones; the tests
// give a directory of their own), and takes the address-space limit as given, RLIM_INFINITY
// meaning none. A source that cannot be read is left out.
std::vector<MemoryRoom> memoryRooms(const std::string& root, std::uint64_t addressSpaceLimit);

// memoryRooms of this process, with its own address-space limit.
std::vector<MemoryRoom> memoryRooms();

// Empty when needed fits into every room; otherwise why the run cannot have its memory,
// naming the bytes needed, the bytes available and what bounds them.
std::string checkMemoryFit(std::uint64_t needed, const std::vector<MemoryRoom>& rooms);

// Bytes from which a run's memory is checked: a process that cannot have this much more is out
// of memory whatever it runs, and reading the limits costs about a tenth of a millisecond,
// more than a small run's whole setup.
constexpr std::uint64_t memoryCheckedFrom = std::uint64_t{32} << 20;

// Empty when the run fits this process or needs less than memoryCheckedFrom; otherwise
// checkMemoryFit's reason. The arguments must have passed checkRunArguments.
std::string checkRunMemory(const RunArguments& arguments);

}  // namespace ozv
