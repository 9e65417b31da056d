// Whole runs of the engine over a scripted host: the best design it returns, how many draws
// a run makes, that a run is reproduced call for call from the same stream, and that a host's
// failure ends the run and passes through the engine untouched.

#include "ScriptedHost.h"
#include "WholeRun.h"
#include "mga/RunFailure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using scripted::ScriptedHost;
using scripted::Settings;

TEST(Run, ReturnsTheBestDesignEvaluated) {
    ScriptedHost host;
    host.randomStream = scripted::seeded(42);
    host.objective = scripted::peakOfEach;
    const Settings settings = scripted::fullRun();
    const std::vector<double> result = scripted::runEngine(host, settings);
    EXPECT_EQ(host.evaluations, settings.generationCount);

    ASSERT_EQ(result.size(), 2u);
    double best = -HUGE_VAL;
    bool evaluated = false;
    for (const auto& call : host.calls) {
        if (call.isDraw()) continue;
        ASSERT_EQ(call.batch.size(), 3u * 6u * 2u);
        for (double f : call.fitness) best = std::max(best, f);
        for (std::size_t k = 0; k < call.batch.size(); k += 2)
            evaluated |= call.batch[k] == result[0] && call.batch[k + 1] == result[1];
    }
    EXPECT_TRUE(evaluated) << "the result was never evaluated";
    EXPECT_EQ(scripted::peak(result.data()), best);
}

TEST(Run, AnEqualBestFoundLaterDoesNotReplaceTheFirst) {
    ScriptedHost host;
    // Island 0's individual 0 gets genes 11111, every other individual 00000.
    host.randomStream = [](long draw) { return draw < 5 ? 0.5 : 0.0; };
    Settings settings;
    settings.generationCount = 1;
    // Individual 0 of island 0 and of island 1 tie for the best.
    host.objective = [&](const std::vector<double>& batch) {
        std::vector<double> fitness(batch.size() / 2, 0.0);
        fitness[0] = fitness[static_cast<std::size_t>(settings.populationSize)] = 1.0;
        return fitness;
    };
    const std::vector<double> result = scripted::runEngine(host, settings);
    ASSERT_FALSE(host.calls.at(100).isDraw());
    const std::vector<double>& first = host.calls[100].batch;
    ASSERT_NE(first[0], settings.lowerBounds[0]) << "the two designs do not differ";
    EXPECT_EQ(result, (std::vector<double>{first[0], first[1]}));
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
    ScriptedHost host;
    host.randomStream = scripted::constant(0.0);
    Settings settings;  // 2 islands of 4, 1 migrant, 1 elite, 2 entrants, 5 genes
    c.adjust(settings);
    EXPECT_EQ(scripted::runEngine(host, settings).size(), static_cast<std::size_t>(settings.variableCount));
    EXPECT_EQ(host.draws, c.draws);
    EXPECT_EQ(host.evaluations, c.evaluations);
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
    std::vector<scripted::HostCall> calls;
    std::vector<double> result;
};

Outcome runWithSeed(std::uint64_t seed) {
    ScriptedHost host;
    host.randomStream = scripted::seeded(seed);
    host.objective = scripted::peakOfEach;
    std::vector<double> result = scripted::runEngine(host, scripted::fullRun());
    return {std::move(host.calls), std::move(result)};
}

TEST(Run, TheSameStreamReproducesTheRunCallForCall) {
    const Outcome first = runWithSeed(99);
    const Outcome second = runWithSeed(99);
    EXPECT_GT(first.calls.size(), 1000u);
    EXPECT_TRUE(scripted::sameCalls(first.calls, second.calls));
    EXPECT_EQ(first.result, second.result);

    const Outcome other = runWithSeed(100);
    EXPECT_FALSE(scripted::sameCalls(first.calls, other.calls)) << "the log does not depend on the stream";
}

// The engine instantiated on the host's own final class, whose calls bind directly, against
// the engine on the interface: the same calls in the same order, and the same end, whether
// the run completes, the host fails or the host's number ends the run.
struct HostClassCase {
    const char* name;
    bool completes;
    std::function<void(ScriptedHost&)> prepare;
};

void PrintTo(const HostClassCase& c, std::ostream* os) { *os << c.name; }

class OnTheHostsClass : public testing::TestWithParam<HostClassCase> {};

struct Ending {
    std::vector<scripted::HostCall> calls;
    std::vector<double> result;
    std::string failure;  // empty when the run completed
};

Ending endingOf(const HostClassCase& c, std::vector<double> (*runner)(ScriptedHost&, const Settings&)) {
    ScriptedHost host;
    host.objective = scripted::peakOfEach;
    c.prepare(host);
    Ending ending;
    try {
        ending.result = runner(host, scripted::fullRun());
    } catch (const scripted::HostFailure& failure) {
        ending.failure = "host failed at draw " + std::to_string(failure.draw);
    } catch (const ozv::RunFailure& failure) {
        ending.failure = failure.what();
    }
    ending.calls = std::move(host.calls);
    return ending;
}

TEST_P(OnTheHostsClass, TheEngineMakesTheSameCallsAsOnTheInterface) {
    const Ending onInterface = endingOf(GetParam(), scripted::runEngine);
    const Ending onHostClass = endingOf(GetParam(), scripted::runEngineOnHostClass);
    EXPECT_GT(onInterface.calls.size(), 1000u);
    EXPECT_TRUE(scripted::sameCalls(onInterface.calls, onHostClass.calls));
    EXPECT_TRUE(scripted::sameBits(onInterface.result, onHostClass.result));
    EXPECT_EQ(onInterface.failure, onHostClass.failure);
    EXPECT_EQ(onInterface.failure.empty(), GetParam().completes) << onInterface.failure;
}

INSTANTIATE_TEST_SUITE_P(
    Run, OnTheHostsClass,
    testing::Values(HostClassCase{"completes", true, [](ScriptedHost& host) { host.randomStream = scripted::seeded(7); }},
                    HostClassCase{"hostFails", false,
                                  [](ScriptedHost& host) {
                                      host.randomStream = scripted::seeded(8);
                                      host.throwAtDraw = 1200;
                                  }},
                    HostClassCase{"numberOutOfRange", false,
                                  [](ScriptedHost& host) {
                                      host.randomStream = [stream = scripted::seeded(9)](long draw) mutable {
                                          const double value = stream(draw);
                                          return draw >= 1100 ? 1.0 : value;
                                      };
                                  }}),
    [](const testing::TestParamInfo<HostClassCase>& info) { return std::string(info.param.name); });

struct HostFailureCase {
    const char* name;
    long throwAtDraw;
    int throwAtEvaluation;
    long draws;  // the host's draws when it fails, the failing one included; -1: not checked
    int evaluations;
};

void PrintTo(const HostFailureCase& c, std::ostream* os) { *os << c.name; }

class HostFails : public testing::TestWithParam<HostFailureCase> {};

// Whatever the host throws reaches the caller as it was thrown, and the host is not called
// again. The default settings make 100 creation draws and 16 selection draws per generation.
TEST_P(HostFails, ItsExceptionPassesThroughTheEngineAndEndsTheRun) {
    const HostFailureCase& c = GetParam();
    ScriptedHost host;
    host.randomStream = scripted::seeded(3);
    host.throwAtDraw = c.throwAtDraw;
    host.throwAtEvaluation = c.throwAtEvaluation;
    long drawsAtFailure = -1;
    try {
        scripted::runEngine(host, Settings{});
        ADD_FAILURE() << "the run ended normally";
    } catch (const scripted::HostFailure& failure) {
        drawsAtFailure = failure.draw;
        EXPECT_EQ(failure.evaluation, c.evaluations);
    }
    if (c.draws >= 0) {
        EXPECT_EQ(drawsAtFailure, c.draws);
    }
    EXPECT_EQ(host.draws, drawsAtFailure) << "the host was called after it failed";
    EXPECT_EQ(host.evaluations, c.evaluations) << "the host was called after it failed";
}

INSTANTIATE_TEST_SUITE_P(Run, HostFails,
                         testing::Values(HostFailureCase{"atTheFirstDraw", 1, 0, 1, 0},
                                         HostFailureCase{"whileIslandsAreCreated", 37, 0, 37, 0},
                                         HostFailureCase{"duringSelection", 103, 0, 103, 1},
                                         HostFailureCase{"atTheFirstEvaluation", 0, 1, 100, 1},
                                         HostFailureCase{"atTheThirdEvaluation", 0, 3, -1, 3}),
                         [](const testing::TestParamInfo<HostFailureCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
