// A run allocates all of its memory before its first host call: from the first random number
// to the end of the last generation the engine allocates nothing. The global operator new is
// replaced here by one that counts while a host call has been made, so this test is its own
// executable, built without AddressSanitizer, whose operator new the replacement would
// displace.

#include "Settings.h"
#include "mga/Host.h"
#include "mga/MGA.ipp"
#include "mga/ParallelRun.ipp"
#include "mga/SeededHost.h"
#include "mga/checkRunArguments.h"
#include "mga/memoryFit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<std::uint64_t> bytesAllocated{0};  // every request, counting or not

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    bytesAllocated.fetch_add(size, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// A host that allocates nothing itself: splitmix64 numbers and the negated Rastrigin
// function. Its first call of either kind starts the count.
class QuietHost final : public ozv::Host {
public:
    explicit QuietHost(int variableCount) : variableCount_(variableCount) {}

    double randomNumber() override {
        counting = true;
        ++draws;
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }

    void evaluateGeneration(const double* designs, double* fitness, int count) override {
        counting = true;
        ++evaluations;
        for (int k = 0; k < count; ++k) {
            double sum = 10.0 * variableCount_;
            for (int i = 0; i < variableCount_; ++i) {
                const double x = designs[static_cast<std::size_t>(k) * variableCount_ + i];
                sum += x * x - 10.0 * std::cos(2.0 * M_PI * x);
            }
            fitness[k] = -sum;
        }
    }

    long draws = 0;
    int evaluations = 0;

private:
    int variableCount_;
    std::uint64_t state_ = 0x5eed;
};

struct AllocationCase {
    const char* name;
    std::function<void(scripted::Settings&)> adjust;
};

void PrintTo(const AllocationCase& c, std::ostream* os) { *os << c.name; }

class AfterTheFirstHostCall : public testing::TestWithParam<AllocationCase> {};

scripted::Settings caseSettings(const AllocationCase& c) {
    // Ten variables of 16 bits on [-5.12, 5.12], ten islands of 50, migration every 5.
    scripted::Settings settings;
    settings.variableCount = 10;
    settings.lowerBounds.assign(10, -5.12);
    settings.upperBounds.assign(10, 5.12);
    settings.bitsPerVariable.assign(10, 16);
    settings.populationSize = 50;
    settings.islandCount = 10;
    settings.crossoverRate = 1.0;
    settings.mutationRate = 0.01;
    settings.migrationRate = 0.1;
    settings.migrationInterval = 5;
    settings.generationCount = 21;
    settings.eliteSize = 1;
    settings.relativeTournamentSize = 0.5;
    c.adjust(settings);
    return settings;
}

TEST_P(AfterTheFirstHostCall, ARunAllocatesNothing) {
    const scripted::Settings settings = caseSettings(GetParam());
    const ozv::RunArguments arguments = settings.arguments();
    ASSERT_EQ(ozv::checkRunArguments(arguments), "");

    QuietHost host(settings.variableCount);
    allocations = 0;
    {
        const std::uint64_t before = bytesAllocated;
        ozv::MGA engine(&host);
        engine.setup(arguments);
        engine.createIslands();
        // The estimate that refuses a run too large for the process covers what the engine
        // takes, and the host's arrays of a generation besides, without asking for much more.
        const std::uint64_t taken = bytesAllocated - before;
        const std::uint64_t hostArrays = 8ull * settings.variableCount * settings.populationSize * settings.islandCount;
        EXPECT_LE(taken + hostArrays, ozv::runMemoryNeeded(arguments));
        EXPECT_LE(ozv::runMemoryNeeded(arguments), 2 * (taken + hostArrays));
        engine.run();
        counting = false;
        EXPECT_TRUE(engine.hasBestDesign());
    }
    EXPECT_EQ(host.evaluations, settings.generationCount);
    EXPECT_GT(host.draws, 0);
    EXPECT_EQ(allocations.load(), 0) << "allocations after the first host call";
}

// The library's seeded host draws without a callback: from its first evaluation on, the run
// allocates nothing either.
TEST_P(AfterTheFirstHostCall, ASeededRunAllocatesNothingAfterItsFirstEvaluation) {
    const scripted::Settings settings = caseSettings(GetParam());
    const ozv::RunArguments arguments = settings.arguments();
    ASSERT_EQ(ozv::checkRunArguments(arguments), "");

    QuietHost evaluator(settings.variableCount);
    std::int32_t stopFlag = 0;
    ozv::SeededHost<QuietHost> host(11, &evaluator, &stopFlag, settings.generationCount);
    allocations = 0;
    {
        ozv::BasicMGA<ozv::SeededHost<QuietHost>> engine(&host);
        engine.setup(arguments);
        engine.createIslands();
        engine.run();
        counting = false;
        EXPECT_TRUE(engine.hasBestDesign());
    }
    EXPECT_EQ(evaluator.evaluations, settings.generationCount);
    EXPECT_EQ(evaluator.draws, 0);
    EXPECT_EQ(allocations.load(), 0) << "allocations after the first evaluation";
}

// Nor does the seeded run on four threads: the tasks of every step are laid out at set-up,
// and the helpers are started with the run.
TEST_P(AfterTheFirstHostCall, AParallelRunAllocatesNothingAfterItsFirstEvaluation) {
    const scripted::Settings settings = caseSettings(GetParam());
    const ozv::RunArguments arguments = settings.arguments();
    ASSERT_EQ(ozv::checkRunArguments(arguments), "");

    QuietHost evaluator(settings.variableCount);
    std::int32_t stopFlag = 0;
    allocations = 0;
    {
        ozv::ParallelRun<QuietHost> run(11, &evaluator, &stopFlag, 4);
        run.setup(arguments);
        run.createIslands();
        run.run();
        counting = false;
        EXPECT_TRUE(run.hasBestDesign());
    }
    EXPECT_EQ(evaluator.evaluations, settings.generationCount);
    EXPECT_EQ(allocations.load(), 0) << "allocations after the first evaluation";
}

INSTANTIATE_TEST_SUITE_P(
    Allocation, AfterTheFirstHostCall,
    testing::Values(AllocationCase{"standard", [](scripted::Settings&) {}},
                    AllocationCase{"largeArchiveAndTournament",
                                   [](scripted::Settings& s) {
                                       s.eliteSize = 20;
                                       s.relativeTournamentSize = 1.5;
                                   }},
                    AllocationCase{"noArchiveOddPopulationEveryGenerationMigrates",
                                   [](scripted::Settings& s) {
                                       s.eliteSize = 0;
                                       s.populationSize = 17;
                                       s.migrationRate = 0.5;
                                       s.migrationInterval = 1;
                                   }},
                    AllocationCase{"oneIslandNoCrossover",
                                   [](scripted::Settings& s) {
                                       s.islandCount = 1;
                                       s.crossoverRate = 0.0;
                                   }}),
    [](const testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

// The count is real: an allocation after a host call is seen.
TEST(Allocation, TheCounterSeesAnAllocationAfterAHostCall) {
    QuietHost host(1);
    allocations = 0;
    host.randomNumber();
    auto* probe = new std::vector<int>(3);
    counting = false;
    delete probe;
    EXPECT_EQ(allocations.load(), 2);  // the vector and its three ints
}

}  // namespace
