// The library's own seeded host without JNI: its numbers are SplitMix64's, bit for bit, and
// it looks at its stop flag often enough to end a run between the evaluations, and not at all
// once the last evaluation is done.

#include "ScriptedHost.h"

#include "mga/SeededHost.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Seeded = ozv::SeededHost<scripted::ScriptedHost>;

TEST(SeededHost, DrawsTheTop53BitsOfSplitMix64Outputs) {
    scripted::ScriptedHost evaluator;
    // SplitMix64's published first outputs from seed 0, and the first from seed -1.
    Seeded fromZero(0, &evaluator, nullptr, 1);
    for (const std::uint64_t output : {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL, 0x06C45D188009454FULL})
        EXPECT_EQ(fromZero.randomNumber(), static_cast<double>(output >> 11) * 0x1.0p-53);
    Seeded fromMinusOne(static_cast<std::uint64_t>(-1), &evaluator, nullptr, 1);
    EXPECT_EQ(fromMinusOne.randomNumber(), static_cast<double>(0xE4D971771B652C20ULL >> 11) * 0x1.0p-53);
    EXPECT_EQ(evaluator.draws, 0);
}

TEST(SeededHost, AFlagSetBetweenEvaluationsStopsWithinACheckIntervalOfDraws) {
    scripted::ScriptedHost evaluator;
    std::int32_t flag = 0;
    Seeded host(7, &evaluator, &flag, 3);
    for (int i = 0; i < 3 * Seeded::drawsPerStopCheck; ++i) host.randomNumber();
    flag = 1;
    int drawn = 0;
    EXPECT_THROW(
        {
            for (; drawn <= Seeded::drawsPerStopCheck; ++drawn) host.randomNumber();
        },
        ozv::RunStopped);
    EXPECT_LT(drawn, Seeded::drawsPerStopCheck);

    // Before an evaluation the flag is looked at whatever the draws.
    Seeded fresh(7, &evaluator, &flag, 3);
    double designs[1] = {0.0};
    double fitness[1];
    EXPECT_THROW(fresh.evaluateGeneration(designs, fitness, 1), ozv::RunStopped);
    EXPECT_EQ(evaluator.evaluations, 0);
}

TEST(SeededHost, AfterTheLastEvaluationTheFlagIsNotLookedAt) {
    scripted::ScriptedHost evaluator;
    evaluator.recordCalls = false;
    std::int32_t flag = 0;
    Seeded host(7, &evaluator, &flag, 2);
    double designs[1] = {0.0};
    double fitness[1];
    host.evaluateGeneration(designs, fitness, 1);
    host.evaluateGeneration(designs, fitness, 1);
    flag = 1;
    EXPECT_NO_THROW({
        for (int i = 0; i < 3 * Seeded::drawsPerStopCheck; ++i) host.randomNumber();
    });
    EXPECT_EQ(evaluator.evaluations, 2);
}

}  // namespace
