// The seeded run with its islands on several threads, without JNI: for every configuration and
// every number of threads it makes the serial seeded run's draws, sends the same designs to
// every evaluation and ends with the same best design, bit for bit; it evaluates on the calling
// thread only; a failure of the evaluator or a set stop flag ends it on the calling thread; and
// the offset pass places each island's variation where the serial run draws it.

#include "ScriptedHost.h"
#include "Settings.h"

#include "mga/MGA.ipp"
#include "mga/ParallelRun.ipp"
#include "mga/SeededHost.h"
#include "mga/checkRunArguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using scripted::Settings;

// Every batch it is sent, and where: a fitness of each design from a fixed, bumpy function,
// rounded so that equal fitness values (and so the order among equals) come up often.
struct Recorder {
    int variableCount = 1;
    std::vector<std::vector<double>> batches;
    std::thread::id caller = std::this_thread::get_id();
    int offThread = 0;
    // Called at the start of each evaluation with its 1-based number.
    std::function<void(int evaluation)> during;

    void evaluateGeneration(const double* designs, double* fitness, int count) {
        if (std::this_thread::get_id() != caller) ++offThread;
        batches.emplace_back(designs, designs + static_cast<std::size_t>(count) * variableCount);
        if (during) during(static_cast<int>(batches.size()));
        for (int k = 0; k < count; ++k) {
            double value = 0.0;
            for (int j = 0; j < variableCount; ++j) {
                const double x = designs[static_cast<std::size_t>(k) * variableCount + j];
                value -= (x - 0.3 * j) * (x - 0.3 * j) + std::cos(3.0 * x);
            }
            fitness[k] = std::round(value * 4.0) / 4.0;
        }
    }
};

struct Outcome {
    std::vector<std::vector<double>> batches;
    std::vector<double> best;
    std::uint64_t draws = 0;
    int offThread = 0;
};

Outcome serial(const Settings& settings, std::uint64_t seed) {
    Recorder recorder;
    recorder.variableCount = settings.variableCount;
    ozv::SeededHost<Recorder> host(seed, &recorder, nullptr, settings.generationCount);
    ozv::BasicMGA<ozv::SeededHost<Recorder>> engine(&host);
    engine.setup(settings.arguments());
    engine.createIslands();
    engine.run();
    return {recorder.batches, engine.bestDesign, host.randomStream().drawsSince(ozv::SplitMix64(seed)), 0};
}

Outcome parallel(const Settings& settings, std::uint64_t seed, int threads) {
    Recorder recorder;
    recorder.variableCount = settings.variableCount;
    ozv::ParallelRun<Recorder> run(seed, &recorder, nullptr, threads);
    run.setup(settings.arguments());
    run.createIslands();
    run.run();
    return {recorder.batches, run.bestDesign(), run.position(), recorder.offThread};
}

// Equal as bits: NaN designs (from zero-width fields) compare equal to themselves here.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
    return true;
}

struct Configuration {
    const char* name;
    std::function<void(Settings&)> change;
};

void PrintTo(const Configuration& c, std::ostream* os) { *os << c.name; }

// A run with every step at work: five islands of 8, three variables, migration every other
// generation, an archive of 2.
Settings base() {
    Settings s;
    s.variableCount = 3;
    s.lowerBounds = {-2.0, 0.0, -1.0};
    s.upperBounds = {2.0, 3.0, 1.0};
    s.bitsPerVariable = {9, 7, 12};
    s.populationSize = 8;
    s.islandCount = 5;
    s.crossoverRate = 0.7;
    s.mutationRate = 0.05;
    s.migrationRate = 0.25;
    s.migrationInterval = 2;
    s.generationCount = 9;
    s.eliteSize = 2;
    s.relativeTournamentSize = 0.5;
    return s;
}

const Configuration configurations[] = {
    {"migrating", [](Settings&) {}},
    {"noMigration", [](Settings& s) { s.migrationRate = 0.0; }},
    {"migratingEveryGeneration", [](Settings& s) { s.migrationInterval = 1; }},
    {"wholePopulationsMigrate", [](Settings& s) { s.migrationRate = 1.0; }},
    {"oneIsland", [](Settings& s) { s.islandCount = 1; }},
    {"twoIslands", [](Settings& s) { s.islandCount = 2; }},
    {"oddPopulation", [](Settings& s) { s.populationSize = 7; }},
    {"populationOfOne", [](Settings& s) { s.populationSize = 1; }},
    {"eliteZero", [](Settings& s) { s.eliteSize = 0; }},
    {"eliteCutBack", [](Settings& s) { s.eliteSize = 9; }},
    {"tournamentLargerThanPool", [](Settings& s) { s.relativeTournamentSize = 3.0; }},
    {"crossoverNever", [](Settings& s) { s.crossoverRate = 0.0; }},
    {"crossoverAlways", [](Settings& s) { s.crossoverRate = 1.0; }},
    {"oneGeneration", [](Settings& s) { s.generationCount = 1; }},
    // One bit in all: no crossover; the zero-width field's design value is NaN.
    {"oneBitAndAZeroWidthField",
     [](Settings& s) {
         s.variableCount = 2;
         s.bitsPerVariable = {1, 0};
     }},
    // Several tasks per island in every step: initial genes, selection and mutation.
    {"manyChunksPerIsland",
     [](Settings& s) {
         s.variableCount = 2;
         s.bitsPerVariable = {16, 16};
         s.populationSize = 61;
         s.islandCount = 3;
         s.relativeTournamentSize = 0.5;
         s.generationCount = 5;
     }},
};

class ParallelEqualsSerial : public testing::TestWithParam<Configuration> {};

TEST_P(ParallelEqualsSerial, AtEveryThreadCount) {
    Settings settings = base();
    GetParam().change(settings);
    ASSERT_EQ(ozv::checkRunArguments(settings.arguments()), "");
    for (const std::uint64_t seed : {1ULL, 0x9E3779B97F4A7C15ULL}) {
        const Outcome reference = serial(settings, seed);
        ASSERT_EQ(static_cast<int>(reference.batches.size()), settings.generationCount);
        for (const int threads : {1, 2, 3, 8, 16}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(threads) + " threads");
            const Outcome outcome = parallel(settings, seed, threads);
            ASSERT_EQ(outcome.batches.size(), reference.batches.size());
            for (std::size_t g = 0; g < reference.batches.size(); ++g)
                ASSERT_TRUE(sameBits(outcome.batches[g], reference.batches[g])) << "evaluation " << g + 1;
            EXPECT_TRUE(sameBits(outcome.best, reference.best));
            EXPECT_EQ(outcome.draws, reference.draws);
            EXPECT_EQ(outcome.offThread, 0) << "evaluated off the calling thread";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, ParallelEqualsSerial, testing::ValuesIn(configurations),
                         [](const testing::TestParamInfo<Configuration>& info) {
                             return std::string(info.param.name);
                         });

struct EvaluatorFailure {
    int evaluation;
};

// Long steps between the evaluations, so that every thread draws thousands of numbers in them.
Settings longSteps() {
    Settings s = base();
    s.islandCount = 4;
    s.populationSize = 40;
    s.relativeTournamentSize = 50.0;  // 2,000 entrants a place: 80,000 draws an island
    s.generationCount = 4;
    return s;
}

TEST(ParallelRun, EndsOnTheCallingThreadWithWhatStoppedIt) {
    const Settings settings = longSteps();
    {
        SCOPED_TRACE("the evaluator throws at its third call");
        Recorder recorder;
        recorder.variableCount = settings.variableCount;
        recorder.during = [](int evaluation) {
            if (evaluation == 3) throw EvaluatorFailure{evaluation};
        };
        ozv::ParallelRun<Recorder> run(5, &recorder, nullptr, 4);
        run.setup(settings.arguments());
        run.createIslands();
        EXPECT_THROW(run.run(), EvaluatorFailure);
        EXPECT_EQ(recorder.batches.size(), 3u);
    }
    {
        SCOPED_TRACE("the flag is set in the second evaluation");
        std::int32_t flag = 0;
        Recorder recorder;
        recorder.variableCount = settings.variableCount;
        recorder.during = [&flag](int evaluation) {
            if (evaluation == 2) flag = 1;
        };
        ozv::ParallelRun<Recorder> run(5, &recorder, &flag, 4);
        run.setup(settings.arguments());
        run.createIslands();
        // The selection after the second evaluation is where the threads notice it.
        EXPECT_THROW(run.run(), ozv::RunStopped);
        EXPECT_EQ(recorder.batches.size(), 2u);
        EXPECT_LT(run.position(), serial(settings, 5).draws);
    }
    {
        SCOPED_TRACE("the flag is set in the last evaluation: the run completes");
        std::int32_t flag = 0;
        Recorder recorder;
        recorder.variableCount = settings.variableCount;
        recorder.during = [&flag, &settings](int evaluation) {
            if (evaluation == settings.generationCount) flag = 1;
        };
        ozv::ParallelRun<Recorder> run(5, &recorder, &flag, 4);
        run.setup(settings.arguments());
        run.createIslands();
        EXPECT_NO_THROW(run.run());
        EXPECT_TRUE(sameBits(run.bestDesign(), serial(settings, 5).best));
    }
    {
        SCOPED_TRACE("a flag set before the call stops the run before its first evaluation");
        std::int32_t flag = 1;
        Recorder recorder;
        ozv::ParallelRun<Recorder> run(5, &recorder, &flag, 4);
        run.setup(settings.arguments());
        EXPECT_THROW(
            {
                run.createIslands();
                run.run();
            },
            ozv::RunStopped);
        EXPECT_TRUE(recorder.batches.empty());
    }
}

// Two islands of 5 (two pairs each) with a 4-bit chromosome and 2 migrants, at the rate 0.5:
// a pair crosses on a number below the rate, and then takes 3 more draws for its shuffle.
TEST(VariationPlan, PlacesEachIslandFromTheNumbersThatDecideItsPairs) {
    Settings settings;
    settings.variableCount = 2;
    settings.bitsPerVariable = {2, 2};
    settings.populationSize = 5;
    settings.islandCount = 2;
    settings.crossoverRate = 0.5;
    settings.migrationRate = 0.4;
    scripted::ScriptedHost host;
    ozv::BasicMGA<scripted::ScriptedHost> engine(&host);
    engine.setup(settings.arguments());
    engine.allocateIslands();

    const std::map<std::uint64_t, double> decisions = {{104, 0.2}, {108, 0.5}, {133, 0.7}, {134, 0.49}};
    std::vector<std::uint64_t> read;
    const auto numberAt = [&](std::uint64_t n) {
        read.push_back(n);
        const auto found = decisions.find(n);
        return found == decisions.end() ? std::nan("") : found->second;
    };
    ozv::VariationDraws plan[2];
    // Island 0: 4 immigration draws from 100; pair 0 crosses at 104 (+1 +3); pair 1 does not at
    // 108, the rate itself; mutation from 109, 20 draws. Island 1 likewise from 129.
    EXPECT_EQ(ozv::planVariation(engine.islands, true, 100, numberAt, plan), 158u);
    EXPECT_EQ(plan[0].start, 100u);
    EXPECT_EQ(plan[0].mutationStart, 109u);
    EXPECT_EQ(plan[1].start, 129u);
    EXPECT_EQ(plan[1].mutationStart, 138u);
    EXPECT_EQ(read, (std::vector<std::uint64_t>{104, 108, 133, 134}));

    // Without migration nothing is drawn for immigrants; the decisions move with it.
    read.clear();
    const auto noneCross = [&](std::uint64_t n) {
        read.push_back(n);
        return 0.9;
    };
    EXPECT_EQ(ozv::planVariation(engine.islands, false, 0, noneCross, plan), 2u * (2 + 20));
    EXPECT_EQ(plan[1].start, 22u);
    EXPECT_EQ(read, (std::vector<std::uint64_t>{0, 1, 22, 23}));
}

}  // namespace
