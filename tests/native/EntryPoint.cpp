/*
 * Turns a Settings into one call of a native entry point and then judges what the fake environment
 * recorded about it. Each execute variant first creates new caller-owned arrays inside the
 * FakeJni, and returns their handles together with the result. expectCleanBoundary reads the
 * arrays back through those handles, so it needs the same FakeJni, still alive, and the same
 * Settings as the call.
 */
#include "EntryPoint.h"

#include <gtest/gtest.h>

namespace fake {
namespace {

// The call's argument arrays, fresh, and the host's design width.
Execution arguments(FakeJni& jni, const Settings& s) {
    Execution execution;
    execution.lowerBounds = jni.callerDoubles(s.lowerBounds);
    execution.upperBounds = jni.callerDoubles(s.upperBounds);
    execution.bitsPerVariable = jni.callerInts(s.bitsPerVariable);
    // Execution has no default values, so the result is set to null here until the call replaces
    // it.
    execution.result = nullptr;
    // Without an objective the fake host divides the batch size by this width, so zero or a
    // negative count becomes 1. The entry point still receives the count as given.
    jni.variableCount = s.variableCount > 0 ? s.variableCount : 1;
    return execution;
}

}  // namespace

Execution execute(FakeJni& jni, const Settings& s) {
    Execution execution = arguments(jni, s);
    execution.result = Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGA(
        jni.env(), jni.host(), s.variableCount, execution.lowerBounds, execution.upperBounds,
        execution.bitsPerVariable, s.populationSize, s.islandCount, s.crossoverRate, s.mutationRate, s.migrationRate,
        s.migrationInterval, s.generationCount, s.eliteSize, s.relativeTournamentSize);
    return execution;
}

Execution executeSeeded(FakeJni& jni, const Settings& s, jlong seed, jobject stopFlag) {
    Execution execution = arguments(jni, s);
    execution.result = Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeeded(
        jni.env(), jni.host(), seed, stopFlag, s.variableCount, execution.lowerBounds, execution.upperBounds,
        execution.bitsPerVariable, s.populationSize, s.islandCount, s.crossoverRate, s.mutationRate, s.migrationRate,
        s.migrationInterval, s.generationCount, s.eliteSize, s.relativeTournamentSize);
    return execution;
}

Execution executeSeededParallel(FakeJni& jni, const Settings& s, jlong seed, jobject stopFlag, jint threads) {
    Execution execution = arguments(jni, s);
    execution.result = Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeededParallel(
        jni.env(), jni.host(), seed, stopFlag, threads, s.variableCount, execution.lowerBounds,
        execution.upperBounds, execution.bitsPerVariable, s.populationSize, s.islandCount, s.crossoverRate,
        s.mutationRate, s.migrationRate, s.migrationInterval, s.generationCount, s.eliteSize,
        s.relativeTournamentSize);
    return execution;
}

void expectCleanBoundary(const FakeJni& jni, const Execution& execution, const Settings& settings) {
    // The streamed text is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(jni.violations.empty()) << "first misuse: " << jni.violations.front();
    EXPECT_EQ(jni.offThreadCalls.load(), 0) << "JNI functions called on a thread of the library's own";
    for (const Borrow& borrow : jni.borrows) {
        // The fake counts a JNI_COMMIT as a release too, so committing and then aborting also
        // fails here.
        EXPECT_EQ(borrow.releases, 1) << "borrowed elements released " << borrow.releases << " times";
        if (borrow.callerArray) {
            EXPECT_EQ(borrow.mode, JNI_ABORT) << "an argument array released with mode " << borrow.mode;
            EXPECT_FALSE(borrow.writtenThenAborted) << "the library wrote into an argument array's elements";
        }
    }
    // Catches a write that reached the arrays themselves, through a region call or a release that
    // copies back.
    EXPECT_EQ(jni.doubles(execution.lowerBounds), settings.lowerBounds);
    EXPECT_EQ(jni.doubles(execution.upperBounds), settings.upperBounds);
    EXPECT_EQ(jni.ints(execution.bitsPerVariable), settings.bitsPerVariable);

    const std::vector<jobject> live = jni.liveLocalRefs();
    if (execution.result) {
        // Fatal, because front() below needs an element. The host and the argument arrays are not
        // counted, as the fake marks them as the caller's.
        ASSERT_EQ(live.size(), 1u) << "local references left besides the result";
        EXPECT_EQ(live.front(), execution.result);
    } else {
        EXPECT_TRUE(live.empty()) << live.size() << " local references left alive";
    }
}

}  // namespace fake
