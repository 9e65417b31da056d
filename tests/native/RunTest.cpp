// Whole runs through the real entry point: how many draws a run makes, what the result is,
// and that a run is reproduced call for call from the same stream.

#include "Bench.h"
#include "EntryPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using fake::FakeJni;
using fake::Settings;

// Larger is better, peaked inside the bounds of the default settings.
double peak(const double* design) {
    return -(design[0] - 2.2) * (design[0] - 2.2) - (design[1] - 1.1) * (design[1] - 1.1);
}

std::vector<double> peakOfEach(const std::vector<double>& batch) {
    std::vector<double> fitness;
    for (std::size_t k = 0; k + 1 < batch.size(); k += 2) fitness.push_back(peak(&batch[k]));
    return fitness;
}

Settings fullRun() {
    Settings settings;
    settings.populationSize = 6;
    settings.islandCount = 3;
    settings.crossoverRate = 0.8;
    settings.mutationRate = 0.05;
    settings.migrationRate = 0.34;  // 2 migrants
    settings.migrationInterval = 2;
    settings.generationCount = 7;
    settings.eliteSize = 2;
    settings.relativeTournamentSize = 0.34;  // 2 entrants
    return settings;
}

TEST(Run, ReturnsTheBestDesignEvaluatedAndOnlyTheResultStaysReferenced) {
    FakeJni jni;
    jni.randomStream = fake::seeded(42);
    jni.objective = peakOfEach;
    const Settings settings = fullRun();
    const fake::Execution execution = fake::execute(jni, settings);

    ASSERT_NE(execution.result, nullptr);
    EXPECT_FALSE(jni.pending.has_value()) << jni.pending->className << ": " << jni.pending->message;
    EXPECT_EQ(jni.exceptionsThrown, 0);
    fake::expectCleanBoundary(jni, execution, settings);
    EXPECT_EQ(jni.evaluations, settings.generationCount);

    const std::vector<double> result = jni.doubles(execution.result);
    ASSERT_EQ(result.size(), 2u);
    double best = -HUGE_VAL;
    bool evaluated = false;
    for (const auto& call : jni.calls) {
        if (call.isDraw()) continue;
        ASSERT_EQ(call.batch.size(), 3u * 6u * 2u);
        for (double f : call.fitness) best = std::max(best, f);
        for (std::size_t k = 0; k < call.batch.size(); k += 2)
            evaluated |= call.batch[k] == result[0] && call.batch[k + 1] == result[1];
    }
    EXPECT_TRUE(evaluated) << "the result was never evaluated";
    EXPECT_EQ(peak(result.data()), best);
}

TEST(Run, OnlyTheFirstCountValuesOfALongerFitnessArrayAreRead) {
    FakeJni jni;
    jni.randomStream = fake::seeded(17);
    // Three extra values, better than any design's, that must be ignored.
    jni.objective = [](const std::vector<double>& batch) {
        std::vector<double> fitness = peakOfEach(batch);
        fitness.insert(fitness.end(), 3, 1e300);
        return fitness;
    };
    const Settings settings = fullRun();
    const fake::Execution execution = fake::execute(jni, settings);
    ASSERT_NE(execution.result, nullptr);
    fake::expectCleanBoundary(jni, execution, settings);
    double best = -HUGE_VAL;
    for (const auto& call : jni.calls)
        if (!call.isDraw()) best = std::max(best, *std::max_element(call.fitness.begin(), call.fitness.end() - 3));
    EXPECT_EQ(peak(jni.doubles(execution.result).data()), best);
}

TEST(Run, AnEqualBestFoundLaterDoesNotReplaceTheFirst) {
    FakeJni jni;
    // Island 0's individual 0 gets genes 11111, every other individual 00000.
    jni.randomStream = [](long draw) { return draw < 5 ? 0.5 : 0.0; };
    Settings settings;
    settings.generationCount = 1;
    // Individual 0 of island 0 and of island 1 tie for the best.
    jni.objective = [&](const std::vector<double>& batch) {
        std::vector<double> fitness(batch.size() / 2, 0.0);
        fitness[0] = fitness[static_cast<std::size_t>(settings.populationSize)] = 1.0;
        return fitness;
    };
    const fake::Execution execution = fake::execute(jni, settings);
    ASSERT_NE(execution.result, nullptr);
    ASSERT_FALSE(jni.calls.at(100).isDraw());
    const std::vector<double>& first = jni.calls[100].batch;
    ASSERT_NE(first[0], settings.lowerBounds[0]) << "the two designs do not differ";
    EXPECT_EQ(jni.doubles(execution.result), (std::vector<double>{first[0], first[1]}));
}

struct CountCase {
    const char* name;
    std::function<void(Settings&)> adjust;
    long draws;
    int evaluations;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class DrawCount : public testing::TestWithParam<CountCase> {};

// Every draw 0.0: below(n) is always 0, so each ring attempt (u = v = 0) is accepted, every
// crossover decision passes a rate above 0, and every shuffle rotates.
TEST_P(DrawCount, AllDrawsAreMadeAndNoneMore) {
    const CountCase& c = GetParam();
    FakeJni jni;
    jni.randomStream = fake::constant(0.0);
    Settings settings;  // 2 islands of 4, 1 migrant, 1 elite, 2 entrants, 5 genes
    c.adjust(settings);
    const fake::Execution execution = fake::execute(jni, settings);
    ASSERT_NE(execution.result, nullptr) << jni.pending->className << ": " << jni.pending->message;
    EXPECT_EQ(jni.draws, c.draws);
    EXPECT_EQ(jni.evaluations, c.evaluations);
    fake::expectCleanBoundary(jni, execution, settings);
}

void oneGeneration(Settings& s) { s.generationCount = 1; }

INSTANTIATE_TEST_SUITE_P(
    Run, DrawCount,
    testing::Values(
        // Creation 2 × (2 × 4 + 1 + 1) × 5 = 100, selection 2 × 4 × 2 = 16.
        CountCase{"oneGeneration", oneGeneration, 100 + 16, 1},
        // No archive, three entrants: 2 × (8 + 1) × 5 = 90, then 2 × 4 × 3 = 24.
        CountCase{"oneGenerationNoArchive",
                  [](Settings& s) {
                      oneGeneration(s);
                      s.eliteSize = 0;
                      s.relativeTournamentSize = 0.75;
                  },
                  90 + 24, 1},
        // Three islands of five, two elites, one entrant: 3 × (10 + 1 + 2) × 5 = 195, 3 × 5.
        CountCase{"oneGenerationThreeIslands",
                  [](Settings& s) {
                      oneGeneration(s);
                      s.islandCount = 3;
                      s.populationSize = 5;
                      s.migrationRate = 0.2;
                      s.eliteSize = 2;
                      s.relativeTournamentSize = 0.2;
                  },
                  195 + 15, 1},
        // Creation 100, selection 16; the ring's two passes of 2 accepted attempts (8) and the
        // emigration shuffles (2 × 3); per island the immigration shuffle (3), two crossover
        // decisions (rate 0: no shuffle) and 4 × 5 mutation draws; selection 16 again.
        CountCase{"migrationGenerationWithoutCrossing",
                  [](Settings& s) {
                      s.generationCount = 2;
                      s.migrationInterval = 1;
                      s.crossoverRate = 0.0;
                  },
                  100 + 16 + 8 + 6 + 2 * (3 + 2 + 20) + 16, 2},
        // Every pair crossed adds its bitOrder shuffle, 4 draws: 2 pairs × 4 per island.
        CountCase{"migrationGenerationWithCrossing",
                  [](Settings& s) {
                      s.generationCount = 2;
                      s.migrationInterval = 1;
                      s.crossoverRate = 1.0;
                  },
                  100 + 16 + 8 + 6 + 2 * (3 + 2 + 8 + 20) + 16, 2},
        // Generation 1 is no multiple of 3: no ring, no shuffles.
        CountCase{"generationWithoutMigration",
                  [](Settings& s) {
                      s.generationCount = 2;
                      s.migrationInterval = 3;
                      s.crossoverRate = 0.0;
                  },
                  100 + 16 + 2 * (2 + 20) + 16, 2},
        // One gene: no crossover at any rate, mutation still draws. Creation 2 × 10 × 1.
        CountCase{"oneGeneNeverCrosses",
                  [](Settings& s) {
                      s.variableCount = 1;
                      s.lowerBounds = {0.0};
                      s.upperBounds = {1.0};
                      s.bitsPerVariable = {1};
                      s.generationCount = 2;
                      s.migrationInterval = 1;
                      s.crossoverRate = 1.0;
                  },
                  20 + 16 + 8 + 6 + 2 * (3 + 4) + 16, 2}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

struct Outcome {
    std::vector<fake::HostCall> calls;
    std::vector<double> result;
};

Outcome runWithSeed(std::uint64_t seed) {
    FakeJni jni;
    jni.randomStream = fake::seeded(seed);
    jni.objective = peakOfEach;
    const Settings settings = fullRun();
    const fake::Execution execution = fake::execute(jni, settings);
    Outcome outcome{jni.calls, execution.result ? jni.doubles(execution.result) : std::vector<double>{}};
    EXPECT_NE(execution.result, nullptr);
    EXPECT_TRUE(jni.violations.empty());
    return outcome;
}

TEST(Run, TheSameStreamReproducesTheRunCallForCall) {
    const Outcome first = runWithSeed(99);
    const Outcome second = runWithSeed(99);
    EXPECT_GT(first.calls.size(), 1000u);
    EXPECT_TRUE(fake::sameCalls(first.calls, second.calls));
    EXPECT_EQ(first.result, second.result);

    const Outcome other = runWithSeed(100);
    EXPECT_FALSE(fake::sameCalls(first.calls, other.calls)) << "the log does not depend on the stream";
}

TEST(Run, CallsOnTwoThreadsShareNothing) {
    const Outcome alone1 = runWithSeed(5);
    const Outcome alone2 = runWithSeed(6);
    Outcome together1, together2;
    std::thread one([&] { together1 = runWithSeed(5); });
    std::thread two([&] { together2 = runWithSeed(6); });
    one.join();
    two.join();
    EXPECT_TRUE(fake::sameCalls(alone1.calls, together1.calls));
    EXPECT_TRUE(fake::sameCalls(alone2.calls, together2.calls));
    EXPECT_EQ(alone1.result, together1.result);
    EXPECT_EQ(alone2.result, together2.result);
}

}  // namespace
