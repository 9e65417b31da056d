// How much more memory the process may have, read from a fake /proc and cgroup tree, and the
// refusal of a run that needs more than the tightest bound.

#include "mga/memoryFit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives each test a directory that stands in for the file system root. Files a test does not write
// are absent there, and several tests rely on that.
class FakeRoot : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run in parallel apart; SetUp clears leftovers
        // but creates nothing, since write() makes the directories.
        root = fs::temp_directory_path() / ("ozv-memory-fit-" + std::to_string(::getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // The path must be relative: with a leading slash, root / path would drop root and name the
    // real file.
    void write(const std::string& path, const std::string& text) {
        const fs::path file = root / path;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // rooms() reads it.
        std::ofstream(file) << text;
    }

    // The address-space limit is passed in, so the limit of the shell that runs the tests has no
    // influence.
    std::vector<ozv::MemoryRoom> rooms(std::uint64_t addressSpace = RLIM_INFINITY) {
        return ozv::memoryRooms(root.string(), addressSpace);
    }

    fs::path root;
};

constexpr std::uint64_t MiB = 1 << 20;

TEST_F(FakeRoot, TheMachinesAvailableMemoryAndSwapAndTheAddressSpaceLeftOver) {
    // 2048 kB available plus 1024 kB of free swap make the 3 MiB expected below; MemTotal and
    // MemFree must not count.
    write("proc/meminfo", "MemTotal:       24678068 kB\nMemFree:  100 kB\nMemAvailable:    2048 kB\nSwapFree:   1024 kB\n");
    write("proc/self/status", "Name:\tjava\nVmPeak:\t  9000 kB\nVmSize:\t    4096 kB\nVmRSS:\t 100 kB\n");
    write("proc/self/cgroup", "0::/\n");

    auto unlimited = rooms();
    ASSERT_EQ(unlimited.size(), 1u);
    EXPECT_EQ(unlimited[0].bytes, 3 * MiB);
    EXPECT_EQ(unlimited[0].source, "the machine's available memory and free swap");

    auto capped = rooms(10 * MiB);
    ASSERT_EQ(capped.size(), 2u);
    EXPECT_EQ(capped[0].bytes, 6 * MiB);  // 10 MiB less the 4 MiB mapped
    EXPECT_EQ(capped[0].source, "the address-space limit (10485760 bytes, 4194304 in use)");
}

TEST_F(FakeRoot, EveryLimitedCgroupOnThePathCountsWithoutItsDroppableCache) {
    write("proc/self/cgroup", "0::/jobs/run/worker\n");
    write("sys/fs/cgroup/jobs/memory.max", std::to_string(64 * MiB) + "\n");
    write("sys/fs/cgroup/jobs/memory.current", std::to_string(40 * MiB) + "\n");
    write("sys/fs/cgroup/jobs/memory.stat", "anon 1\nfile 2\ninactive_file " + std::to_string(8 * MiB) + "\n");
    // A cgroup without a limit adds no room, yet the walk must go on to its parent /jobs.
    write("sys/fs/cgroup/jobs/run/memory.max", "max\n");
    write("sys/fs/cgroup/jobs/run/memory.current", "123\n");
    write("sys/fs/cgroup/jobs/run/worker/memory.max", std::to_string(100 * MiB) + "\n");
    write("sys/fs/cgroup/jobs/run/worker/memory.current", std::to_string(10 * MiB) + "\n");

    auto found = rooms();
    ASSERT_EQ(found.size(), 2u);
    // 100 less 10 in use; this cgroup has no memory.stat, so no cache is taken off. The innermost
    // cgroup is listed first.
    EXPECT_EQ(found[0].bytes, 90 * MiB);
    EXPECT_EQ(found[0].source, "the memory limit of cgroup /jobs/run/worker (104857600 bytes, 10485760 in use)");
    EXPECT_EQ(found[1].bytes, 32 * MiB);  // 64 less the 40 in use, of which 8 are cache
    // Compares the start of the text only, so the numbers in the parentheses are left open here.
    EXPECT_EQ(found[1].source.rfind("the memory limit of cgroup /jobs (", 0), 0u) << found[1].source;
}

TEST_F(FakeRoot, TheFirstVersionsMemoryControllerAndAMountOfTheProcesssOwnCgroup) {
    // The path names a cgroup that the mount does not show: the mount's root is that cgroup.
    write("proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/docker/abc\n0::/\n");
    write("sys/fs/cgroup/memory/memory.limit_in_bytes", std::to_string(512 * MiB) + "\n");
    write("sys/fs/cgroup/memory/memory.usage_in_bytes", std::to_string(300 * MiB) + "\n");
    // The total_ line is the one that counts: 512 - (300 - 100) = 312 MiB, where inactive_file
    // would give barely more than 212.
    write("sys/fs/cgroup/memory/memory.stat", "cache 5\ninactive_file 1\ntotal_inactive_file " +
                                                  std::to_string(100 * MiB) + "\n");
    // A limit that stands for none is left out.
    write("sys/fs/cgroup/memory.max", "9223372036854771712\n");
    write("sys/fs/cgroup/memory.current", "1\n");

    auto found = rooms();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bytes, 312 * MiB);
    // The message gives the raw 300 MiB in use, cache included, although the room was computed
    // without the cache.
    EXPECT_EQ(found[0].source, "the memory limit of cgroup / (536870912 bytes, 314572800 in use)");
}

TEST_F(FakeRoot, NothingReadableMeansNoBound) {
    // Even a finite address-space limit yields no room when proc/self/status is missing, as the
    // part in use is unknown.
    EXPECT_TRUE(rooms(10 * MiB).empty());
    EXPECT_EQ(ozv::checkMemoryFit(~std::uint64_t{0}, {}), "");
}

TEST(MemoryFit, TheTightestRoomDecidesAndTheMessageNamesBothSides) {
    const std::vector<ozv::MemoryRoom> rooms{{300 * MiB, "the machine's available memory and free swap"},
                                             {100 * MiB, "the memory limit of cgroup /a (b)"}};
    // A need equal to the room still fits, and one byte more is refused. Both then round to 100.0
    // MiB, so only the byte counts in the message show the difference.
    EXPECT_EQ(ozv::checkMemoryFit(100 * MiB, rooms), "");
    EXPECT_EQ(ozv::checkMemoryFit(100 * MiB + 1, rooms),
              "the run needs 104857601 bytes of memory (100.0 MiB) but 104857600 bytes (100.0 MiB) are available "
              "under the memory limit of cgroup /a (b)");
}

TEST(MemoryFit, TheNeedGrowsWithEverySize) {
    std::vector<int> bits(4, 16);
    std::vector<double> bounds(4, 0.0);
    ozv::RunArguments a;
    a.variableCount = 4;
    a.lowerBounds = a.upperBounds = bounds.data();
    a.bitsPerVariable = bits.data();
    a.populationSize = 10;
    a.islandCount = 3;
    a.migrationRate = 0.2;
    a.eliteSize = 2;
    const auto base = ozv::runMemoryNeeded(a);
    EXPECT_GT(base, 0u);
    // Each size is doubled alone and then restored, so every comparison with base differs in one
    // size only.
    for (auto* size : {&a.populationSize, &a.islandCount}) {
        *size *= 2;
        EXPECT_GT(ozv::runMemoryNeeded(a), base);
        *size /= 2;
    }
    // The arguments point to this vector, so the change reaches them without another assignment:
    // 80 bits in all instead of 64.
    bits[0] = 32;
    EXPECT_GT(ozv::runMemoryNeeded(a), base);

}

}  // namespace
