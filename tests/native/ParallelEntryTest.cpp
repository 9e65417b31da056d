// executeMIGASeededParallel through the fake JNI environment: at every thread count the calls
// and the result of executeMIGASeeded, with every JNI function called on the calling thread;
// a thread count below 1 refused by name; and the host's failures and the stop flag ending it
// as they end executeMIGASeeded.

#include "EntryPoint.h"
#include "WholeRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using fake::FakeJni;
using fake::Settings;

// Larger steps than the whole-run fixture's, so that the helpers have work in every step.
Settings wideRun() {
    // A rate of 0.25 on a population of 12 is a whole number, 3.
    Settings settings = scripted::fullRun();
    settings.populationSize = 12;
    settings.islandCount = 5;
    settings.migrationRate = 0.25;
    return settings;
}

TEST(ParallelEntry, MakesTheSeededRunsCallsAtEveryThreadCount) {
    const Settings settings = wideRun();
    FakeJni serial;
    serial.objective = scripted::peakOfEach;
    // One serial run serves as the reference for all thread counts. It has the same settings and
    // the same seed, 7, as each parallel run below.
    const fake::Execution reference = fake::executeSeeded(serial, settings, 7, serial.callerDirectBuffer(4));
    // The comparison in the loop reads this array, so there is no point in going on without it.
    ASSERT_NE(reference.result, nullptr);
    // One thread still goes through the parallel entry point, and 8 and 12 threads are more than
    // the five islands.
    for (const int threads : {1, 2, 3, 8, 12}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FakeJni jni;
        jni.objective = scripted::peakOfEach;
        jni.plan.noRandomNumber = true;
        const fake::Execution execution =
            fake::executeSeededParallel(jni, settings, 7, jni.callerDirectBuffer(4), threads);
        ASSERT_NE(execution.result, nullptr);
        // The streamed text is evaluated only when the expectation fails, and that is exactly when
        // pending holds a value to read.
        EXPECT_FALSE(jni.pending.has_value()) << jni.pending->className << ": " << jni.pending->message;
        fake::expectCleanBoundary(jni, execution, settings);
        // The numbers come from the seed, so the host must not be asked for a single one.
        EXPECT_EQ(jni.draws, 0);
        EXPECT_TRUE(fake::sameCalls(jni.calls, serial.calls));
        EXPECT_EQ(jni.doubles(execution.result), serial.doubles(reference.result));
    }
}

struct ParallelFailure {
    const char* name;
    int threads;
    // Prepares the host before the run and may keep the pointer to the stop flag's word for use
    // during it.
    std::function<void(FakeJni&, std::int32_t* word)> stage;
    const char* exceptionClass;
    const char* message;
    // Counts the evaluations begun, the failing one included: a throw at the third gives 3, a
    // refused thread count gives 0.
    int evaluations;
};

void PrintTo(const ParallelFailure& c, std::ostream* os) { *os << c.name; }

class ParallelFailures : public testing::TestWithParam<ParallelFailure> {};

TEST_P(ParallelFailures, EndTheRunWithTheExceptionOnTheCallingThread) {
    const ParallelFailure& c = GetParam();
    const Settings settings = wideRun();
    FakeJni jni;
    jni.objective = scripted::peakOfEach;
    // The flag is created before the stage runs because a case may capture its word.
    jobject flag = jni.callerDirectBuffer(4);
    c.stage(jni, jni.bufferWord(flag));
    const fake::Execution execution = fake::executeSeededParallel(jni, settings, 3, flag, c.threads);

    fake::expectCleanBoundary(jni, execution, settings);
    EXPECT_EQ(execution.result, nullptr);
    ASSERT_TRUE(jni.pending.has_value()) << "no exception pending";
    EXPECT_EQ(jni.pending->className, c.exceptionClass) << jni.pending->message;
    // Only a part of the message is compared, so a case need not spell out all of it.
    EXPECT_NE(jni.pending->message.find(c.message), std::string::npos) << jni.pending->message;
    // Exactly one throw is allowed, however many threads were at work when the run ended.
    EXPECT_EQ(jni.exceptionsThrown, 1);
    EXPECT_EQ(jni.evaluations, c.evaluations);
}

// Used where the thread count alone makes the run fail and the host needs no preparation.
void none(FakeJni&, std::int32_t*) {}

INSTANTIATE_TEST_SUITE_P(
    Boundary, ParallelFailures,
    testing::Values(
        ParallelFailure{"threadsZero", 0, none, "java/lang/IllegalArgumentException",
                        "threads must be at least 1, got 0", 0},
        ParallelFailure{"threadsNegative", -3, none, "java/lang/IllegalArgumentException",
                        "threads must be at least 1, got -3", 0},
        ParallelFailure{"hostThrowsAtTheThirdEvaluation", 4,
                        [](FakeJni& j, std::int32_t*) { j.plan.throwAtEvaluation = 3; }, fake::hostFailureClass,
                        "evaluateGeneration failed at evaluation 3", 3},
        ParallelFailure{"fitnessArrayNull", 4, [](FakeJni& j, std::int32_t*) { j.plan.nullFitnessAt = 2; },
                        "java/lang/IllegalStateException", "evaluateGeneration returned null", 2},
        ParallelFailure{"stopFlagSetInTheSecondEvaluation", 4,
                        [](FakeJni& j, std::int32_t* word) {
                            // The objective runs after the stage has returned. That works because
                            // j refers to the test's own jni and the pointer is copied, and both
                            // the host and the flag last until the test ends.
                            j.objective = [&j, word](const std::vector<double>& batch) {
                                // The count already includes the evaluation in progress. The flag
                                // goes up during the second one, which still returns its fitness
                                // values, and no third one may follow.
                                if (j.evaluations == 2) *word = 1;
                                return scripted::peakOfEach(batch);
                            };
                        },
                        "java/util/concurrent/CancellationException", "the run's stop flag was set", 2}),
    [](const testing::TestParamInfo<ParallelFailure>& info) { return std::string(info.param.name); });

}  // namespace
