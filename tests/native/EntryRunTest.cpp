// Whole runs through the real entry point: the engine's host calls and result pass the bridge
// unchanged, the result is the only reference left, only the first count values of a longer fitness array are read,
// and calls on two threads share nothing.

#include "EntryPoint.h"
#include "ScriptedHost.h"
#include "WholeRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

using fake::FakeJni;
using fake::Settings;

// The bridge adds nothing and loses nothing: the same host calls as the engine makes over a
// scripted host with the same stream and objective, and the engine's result as a Java array.
TEST(EntryPoint, ReturnsTheEnginesResultAfterTheEnginesCallsAndOnlyTheResultStaysReferenced) {
    FakeJni jni;
    jni.randomStream = scripted::seeded(42);
    jni.objective = scripted::peakOfEach;
    const Settings settings = scripted::fullRun();
    const fake::Execution execution = fake::execute(jni, settings);

    ASSERT_NE(execution.result, nullptr);
    EXPECT_FALSE(jni.pending.has_value()) << jni.pending->className << ": " << jni.pending->message;
    EXPECT_EQ(jni.exceptionsThrown, 0);
    fake::expectCleanBoundary(jni, execution, settings);

    scripted::ScriptedHost host;
    host.randomStream = scripted::seeded(42);
    host.objective = scripted::peakOfEach;
    const std::vector<double> engineResult = scripted::runEngine(host, settings);
    EXPECT_EQ(jni.evaluations, settings.generationCount);
    EXPECT_GT(jni.calls.size(), 1000u);
    EXPECT_TRUE(scripted::sameCalls(jni.calls, host.calls));
    EXPECT_EQ(jni.doubles(execution.result), engineResult);
}

TEST(EntryPoint, OnlyTheFirstCountValuesOfALongerFitnessArrayAreRead) {
    FakeJni jni;
    jni.randomStream = scripted::seeded(17);
    // Three extra values, better than any design's, that must be ignored.
    jni.objective = [](const std::vector<double>& batch) {
        std::vector<double> fitness = scripted::peakOfEach(batch);
        fitness.insert(fitness.end(), 3, 1e300);
        return fitness;
    };
    const Settings settings = scripted::fullRun();
    const fake::Execution execution = fake::execute(jni, settings);
    ASSERT_NE(execution.result, nullptr);
    fake::expectCleanBoundary(jni, execution, settings);
    double best = -HUGE_VAL;
    for (const auto& call : jni.calls)
        if (!call.isDraw()) best = std::max(best, *std::max_element(call.fitness.begin(), call.fitness.end() - 3));
    EXPECT_EQ(scripted::peak(jni.doubles(execution.result).data()), best);
}

struct Outcome {
    std::vector<fake::HostCall> calls;
    std::vector<double> result;
};

Outcome runWithSeed(std::uint64_t seed) {
    FakeJni jni;
    jni.randomStream = scripted::seeded(seed);
    jni.objective = scripted::peakOfEach;
    const Settings settings = scripted::fullRun();
    const fake::Execution execution = fake::execute(jni, settings);
    Outcome outcome{jni.calls, execution.result ? jni.doubles(execution.result) : std::vector<double>{}};
    EXPECT_NE(execution.result, nullptr);
    EXPECT_TRUE(jni.violations.empty());
    return outcome;
}

TEST(EntryPoint, CallsOnTwoThreadsShareNothing) {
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
