/*
 * Estimates the bytes a run needs from its arguments and compares them with the tightest limit the
 * system reports. Each limit becomes a room: the bytes still free under it and a text naming its
 * source. Rooms come from the address-space limit, the process's cgroups with their ancestors, and
 * the machine's available memory. A limit that cannot be read adds no room, so it never refuses a
 * run.
 */
#include "mga/memoryFit.h"

#include "mga/Individual.h"
#include "mga/Island.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace ozv {
namespace {

// Sums and products that overflow stick at this value, so an enormous request compares as too
// large instead of wrapping round to a small number.
constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max();

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? saturated : sum;
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? saturated : product;
}

// A heap block of n bytes with the allocator's header and alignment.
std::uint64_t block(std::uint64_t n) { return n == 0 ? 0 : (plus(n, 16 + 15) / 16) * 16; }

// A negative int converted directly would become a huge unsigned number; here it counts as
// nothing.
std::uint64_t nonNegative(int n) { return n < 0 ? 0 : static_cast<std::uint64_t>(n); }

std::string mebibytes(std::uint64_t bytes) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << static_cast<double>(bytes) / (1024.0 * 1024.0) << " MiB";
    return text.str();
}

// The number after "key" in a file of "key value" lines such as /proc/meminfo, if present.
bool readKeyed(const std::string& path, const std::string& key, std::uint64_t& value) {
    std::ifstream in(path);
    std::string name;
    while (in >> name) {
        // The whole word must match, so a key carries its colon where the file writes one, as in
        // "MemAvailable:". If the key is absent, value keeps what the caller put there.
        if (name == key) return static_cast<bool>(in >> value);
        // Skips the rest of the line, so that the next word read is a key again.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return false;
}

// A file holding one number; "max" (no limit) and anything else unreadable give false.
bool readNumber(const std::string& path, std::uint64_t& value) {
    std::ifstream in(path);
    return static_cast<bool>(in >> value);
}

// Usage can exceed the limit; the room is then 0 rather than a wrapped difference.
std::uint64_t less(std::uint64_t limit, std::uint64_t used) { return used >= limit ? 0 : limit - used; }

// The cgroup paths of the process: the unified hierarchy's and the memory controller's.
void cgroupPaths(const std::string& root, std::string& unified, std::string& memory) {
    std::ifstream in(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find(':');
        // Without a first colon, first + 1 wraps to 0, which is a valid start, and the next test
        // drops the line. Only two colons are looked for, so further ones stay in the path.
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // A line such as "0::/a/b" has no controller names and gives the unified path;
        // "5:cpu,memory:/a" gives the memory controller's path.
        if (controllers.empty()) {
            unified = path;
        } else {
            std::istringstream names(controllers);
            for (std::string name; std::getline(names, name, ',');)
                if (name == "memory") memory = path;
        }
    }
}

// Limits at or above this are what the kernel writes for none.
constexpr std::uint64_t noLimit = std::uint64_t{1} << 60;

// The process's cgroup and each one above it, up to the mount's root (which is the cgroup
// itself when the mount shows only the process's own cgroup).
void cgroupRooms(const std::string& mount, std::string path, const char* limitFile, const char* usageFile,
                 const char* cacheKey, std::vector<MemoryRoom>& rooms) {
    // A limit on any ancestor binds the process too, so "/a/b" is looked up as "/a/b", "/a" and
    // "/".
    while (true) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        const std::string directory = mount + (path == "/" ? "" : path);
        std::uint64_t limit = 0, usage = 0, cache = 0;
        if (readNumber(directory + "/" + limitFile, limit) && limit < noLimit &&
            readNumber(directory + "/" + usageFile, usage)) {
            // Inactive file pages count as usage although the kernel can reclaim them, so they are
            // added back to the room: a limit of 1000 with 700 used and 200 of them inactive
            // leaves 500. If the key is missing, cache stays 0 and the room is the smaller one.
            readKeyed(directory + "/memory.stat", cacheKey, cache);
            rooms.push_back({less(limit, usage > cache ? usage - cache : 0),
                             "the memory limit of cgroup " + (path.empty() ? std::string("/") : path) + " (" +
                                 std::to_string(limit) + " bytes, " + std::to_string(usage) + " in use)"});
        }
        if (path.empty() || path == "/") break;
        const auto slash = path.rfind('/');
        path = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    }
}

}  // namespace

// Expects arguments that checkRunArguments has accepted: the sum of the widths then fits an int,
// and so does the migrant count cast below.
std::uint64_t runMemoryNeeded(const RunArguments& a) {
    const std::uint64_t variables = nonNegative(a.variableCount);
    const std::uint64_t population = nonNegative(a.populationSize);
    const std::uint64_t islands = nonNegative(a.islandCount);
    std::uint64_t chromosome = 0;
    for (int i = 0; i < a.variableCount; ++i) chromosome += nonNegative(a.bitsPerVariable[i]);
    const std::uint64_t migrants = nonNegative(static_cast<int>(a.populationSize * a.migrationRate));
    // The same cap of half the population that checkRunArguments applies to the elite.
    const std::uint64_t elite = nonNegative(std::min(a.eliteSize, a.populationSize / 2));

    // population + nextPopulation, immigrants, elite + 2 * elite candidates, the island's best.
    const std::uint64_t individuals = plus(plus(times(2, population), migrants), plus(times(3, elite), 1));
    // A gene takes one byte, in a heap block of its own: 100 genes need (100 + 31) / 16 = 8 units
    // of 16, which is 128 bytes.
    const std::uint64_t individual = sizeof(Individual) + block(chromosome);
    // For a population of 100 with 5 migrants and an elite of 10, individuals is 200 + 5 + 30 + 1
    // = 236.
    std::uint64_t island = plus(times(individuals, individual), sizeof(BasicIsland<Host>));
    island = plus(island, plus(block(times(4, chromosome)), block(times(8, variables))));

    // Counts doubles, one for each variable of each individual on every island; the factor 8 below
    // turns them into bytes.
    const std::uint64_t designs = times(times(variables, population), islands);
    const std::uint64_t values = times(population, islands);
    std::uint64_t engine = plus(times(islands, island), block(times(8, variables)));  // template's steps
    engine = plus(engine, plus(block(times(8, designs)), block(times(8, values))));  // batch buffers
    engine = plus(engine, plus(block(times(8, variables)), block(chromosome)));      // best design and genes
    engine = plus(engine, block(times(8, islands)));                                   // migration ring

    // The host's array of the generation's designs, and its values: the objective's, the
    // fitness returned and the copy the bridge reads them from.
    const std::uint64_t host = plus(block(times(8, designs)), times(3, block(times(8, values))));
    return plus(engine, host);
}

std::vector<MemoryRoom> memoryRooms(const std::string& root, std::uint64_t addressSpaceLimit) {
    std::vector<MemoryRoom> rooms;
    std::uint64_t virtualKb = 0;
    // VmSize is given in kB, hence the factor 1024. The root is put before every path, so an empty
    // one reads the system's own files.
    if (addressSpaceLimit != RLIM_INFINITY && readKeyed(root + "/proc/self/status", "VmSize:", virtualKb))
        rooms.push_back({less(addressSpaceLimit, times(virtualKb, 1024)),
                         "the address-space limit (" + std::to_string(addressSpaceLimit) + " bytes, " +
                             std::to_string(times(virtualKb, 1024)) + " in use)"});

    std::string unified, memory;
    cgroupPaths(root, unified, memory);
    // A process can appear in both hierarchies, and each then adds its own rooms.
    if (!unified.empty())
        cgroupRooms(root + "/sys/fs/cgroup", unified, "memory.max", "memory.current", "inactive_file", rooms);
    if (!memory.empty())
        cgroupRooms(root + "/sys/fs/cgroup/memory", memory, "memory.limit_in_bytes", "memory.usage_in_bytes",
                    "total_inactive_file", rooms);

    std::uint64_t availableKb = 0, swapKb = 0;
    if (readKeyed(root + "/proc/meminfo", "MemAvailable:", availableKb)) {
        // If SwapFree is missing, swapKb stays 0 and only the available memory counts.
        readKeyed(root + "/proc/meminfo", "SwapFree:", swapKb);
        rooms.push_back({times(plus(availableKb, swapKb), 1024), "the machine's available memory and free swap"});
    }
    return rooms;
}

std::vector<MemoryRoom> memoryRooms() {
    rlimit limit{};
    // A failed query is treated as no limit.
    const std::uint64_t addressSpace = getrlimit(RLIMIT_AS, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
    return memoryRooms("", addressSpace);
}

std::string checkMemoryFit(std::uint64_t needed, const std::vector<MemoryRoom>& rooms) {
    const auto tightest = std::min_element(rooms.begin(), rooms.end(),
                                           [](const MemoryRoom& a, const MemoryRoom& b) { return a.bytes < b.bytes; });
    // With no rooms there is nothing to compare with and the run is accepted; a need exactly equal
    // to the room also fits.
    if (tightest == rooms.end() || needed <= tightest->bytes) return {};
    return "the run needs " + std::to_string(needed) + " bytes of memory (" + mebibytes(needed) + ") but " +
           std::to_string(tightest->bytes) + " bytes (" + mebibytes(tightest->bytes) + ") are available under " +
           tightest->source;
}

std::string checkRunMemory(const RunArguments& arguments) {
    const std::uint64_t needed = runMemoryNeeded(arguments);
    // Small runs return here, before any system file is opened.
    if (needed < memoryCheckedFrom) return {};
    return checkMemoryFit(needed, memoryRooms());
}

}  // namespace ozv
