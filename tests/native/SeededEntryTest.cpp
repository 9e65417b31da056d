// executeMIGASeeded through the fake JNI environment: the same run as executeMIGA over a host
// whose randomNumber is the SplitMix64 stream of the seed, without one randomNumber call; the
// same failure roads and the same clean boundary; and the stop flag, which ends the run
// between callbacks as a CancellationException.

#include "EntryPoint.h"
#include "ScriptedHost.h"
#include "WholeRun.h"

#include "random/SplitMix64.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fake::FakeJni;
using fake::HostCall;
using fake::Settings;

const char* runtime = fake::hostFailureClass;
const char* cancellation = "java/util/concurrent/CancellationException";
const char* noMethod = "java/lang/NoSuchMethodError";
const char* outOfMemory = "java/lang/OutOfMemoryError";
const char* illegalState = "java/lang/IllegalStateException";
const char* illegalArgument = "java/lang/IllegalArgumentException";

// The generator lives in the closure and moves on by one number per call, whatever the draw
// number, so each run needs a fresh closure to start at the beginning of the stream. The cast
// wraps a negative seed modulo 2^64: -7 becomes 2^64 - 7.
std::function<double(long)> splitMix(std::int64_t seed) {
    return [stream = ozv::SplitMix64(static_cast<std::uint64_t>(seed))](long) mutable { return stream.nextDouble(); };
}

// Drops the draws from a log and keeps the order of the rest. A run with randomNumber upcalls logs
// its draws and a seeded run has none, so only the evaluations of the two can be compared.
std::vector<HostCall> evaluations(const std::vector<HostCall>& calls) {
    std::vector<HostCall> kept;
    for (const HostCall& call : calls)
        if (!call.isDraw()) kept.push_back(call);
    return kept;
}

// The upcall run serves as the reference: its host plays the seed's stream through randomNumber.
// Equal evaluation batches in equal order then show that the seeded run consumed the same numbers
// at the same places, and the results are compared without a tolerance.
TEST(SeededEntry, IsTheUpcallRunOfTheSplitMix64StreamWithoutADrawCall) {
    for (const std::int64_t seed : {1LL, 42LL, -7LL}) {
        SCOPED_TRACE(seed);
        const Settings settings = scripted::fullRun();
        FakeJni upcall;
        upcall.randomStream = splitMix(seed);
        upcall.objective = scripted::peakOfEach;
        const fake::Execution reference = fake::execute(upcall, settings);
        ASSERT_NE(reference.result, nullptr);

        FakeJni seeded;
        seeded.objective = scripted::peakOfEach;
        seeded.plan.noRandomNumber = true;  // never looked up
        const fake::Execution execution =
            fake::executeSeeded(seeded, settings, seed, seeded.callerDirectBuffer(4));
        ASSERT_NE(execution.result, nullptr);
        EXPECT_FALSE(seeded.pending.has_value()) << seeded.pending->className << ": " << seeded.pending->message;
        fake::expectCleanBoundary(seeded, execution, settings);
        EXPECT_EQ(seeded.draws, 0);
        EXPECT_EQ(seeded.evaluations, settings.generationCount);
        EXPECT_TRUE(fake::sameCalls(evaluations(seeded.calls), evaluations(upcall.calls)));
        EXPECT_EQ(seeded.doubles(execution.result), upcall.doubles(reference.result));
    }
}

// With a null flag the run must complete, and the lookup count of 0 shows that no buffer was asked
// for on the way.
TEST(SeededEntry, RunsWithoutAStopFlag) {
    FakeJni jni;
    jni.objective = scripted::peakOfEach;
    const Settings settings = scripted::fullRun();
    const fake::Execution execution = fake::executeSeeded(jni, settings, 5, nullptr);
    ASSERT_NE(execution.result, nullptr);
    fake::expectCleanBoundary(jni, execution, settings);
    EXPECT_EQ(jni.evaluations, settings.generationCount);
    EXPECT_EQ(jni.bufferLookups, 0);
}

// The kinds of stop flag a case can pass. Only Zeroed and Set give the case a word to write to;
// Null passes no buffer, and the last three are buffers the entry must refuse.
enum class Flag { Zeroed, Null, Set, Heap, TwoBytes, Misaligned };

// One way a seeded run can end. The stage function runs after the flag is built and just before
// the call, and its word is null unless the flag is Zeroed or Set. The evaluation count includes
// the one that fails.
struct SeededFailure {
    const char* name;
    Flag flag;
    std::function<void(FakeJni&, Settings&, std::int32_t* word)> stage;
    const char* exceptionClass;  // nullptr: the run completes
    const char* messagePart;
    int evaluations;
};

void PrintTo(const SeededFailure& c, std::ostream* os) { *os << c.name; }

class SeededFailures : public testing::TestWithParam<SeededFailure> {};

TEST_P(SeededFailures, EndAsExecuteMIGAsDoWithNothingLeftBehind) {
    const SeededFailure& c = GetParam();
    FakeJni jni;
    Settings settings;
    jobject flag = nullptr;
    switch (c.flag) {
        case Flag::Zeroed:
        case Flag::Set: flag = jni.callerDirectBuffer(8); break;
        case Flag::Null: break;
        case Flag::Heap: flag = jni.callerHeapBuffer(); break;
        case Flag::TwoBytes: flag = jni.callerDirectBuffer(2); break;
        // Eight bytes are more than the four required, so the size check cannot be what refuses
        // this buffer.
        case Flag::Misaligned: flag = jni.callerDirectBuffer(8, 1); break;
    }
    std::int32_t* word = c.flag == Flag::Zeroed || c.flag == Flag::Set ? jni.bufferWord(flag) : nullptr;
    if (c.flag == Flag::Set) *word = 1;
    c.stage(jni, settings, word);
    const fake::Execution execution = fake::executeSeeded(jni, settings, 3, flag);

    // The boundary is checked ahead of the split between completed and failed runs, so both kinds
    // must pass it.
    fake::expectCleanBoundary(jni, execution, settings);
    EXPECT_EQ(jni.draws, 0);
    EXPECT_EQ(jni.evaluations, c.evaluations);
    if (!c.exceptionClass) {
        EXPECT_NE(execution.result, nullptr);
        EXPECT_FALSE(jni.pending.has_value()) << jni.pending->className << ": " << jni.pending->message;
        return;
    }
    EXPECT_EQ(execution.result, nullptr);
    ASSERT_TRUE(jni.pending.has_value()) << "no exception pending";
    EXPECT_EQ(jni.pending->className, c.exceptionClass) << jni.pending->message;
    EXPECT_NE(jni.pending->message.find(c.messagePart), std::string::npos) << jni.pending->message;
    // A second throw would show that the failure was reported twice or replaced on its way out.
    EXPECT_EQ(jni.exceptionsThrown, 1);
    if (!jni.calls.empty()) {
        // A seeded run logs no draws, so the log should hold exactly one call per evaluation.
        EXPECT_EQ(static_cast<int>(jni.calls.size()), jni.evaluations) << "the run went on after the failure";
    }
}

// Flags the word once evaluation number `at` has been answered.
std::function<void(FakeJni&, Settings&, std::int32_t*)> flagAfterEvaluation(int at) {
    // The objective keeps a reference to the fake environment and the raw word, so both must live
    // until the run ends. It divides the batch by 2 because the default settings have two
    // variables per design.
    return [at](FakeJni& j, Settings&, std::int32_t* word) {
        j.objective = [&j, word, at](const std::vector<double>& batch) {
            if (j.evaluations == at) *word = 1;
            return std::vector<double>(batch.size() / 2, 0.0);
        };
    };
}

// Messages and counts rest on the default settings: 2 islands of 4 individuals give the 8 fitness
// values expected per evaluation, and a run that reaches its end makes 4 evaluations.
INSTANTIATE_TEST_SUITE_P(
    Boundary, SeededFailures,
    testing::Values(
        SeededFailure{"hostThrowsAtTheThirdEvaluation", Flag::Zeroed,
                      [](FakeJni& j, Settings&, std::int32_t*) { j.plan.throwAtEvaluation = 3; }, runtime,
                      "evaluateGeneration failed at evaluation 3", 3},
        SeededFailure{"noEvaluateGenerationMethod", Flag::Zeroed,
                      [](FakeJni& j, Settings&, std::int32_t*) { j.plan.noEvaluateGeneration = true; }, noMethod,
                      "evaluateGeneration", 0},
        SeededFailure{"fitnessArrayNull", Flag::Zeroed,
                      [](FakeJni& j, Settings&, std::int32_t*) { j.plan.nullFitnessAt = 2; }, illegalState,
                      "evaluateGeneration returned null; expected 8 fitness values", 2},
        SeededFailure{"designsArrayNotCreated", Flag::Zeroed,
                      [](FakeJni& j, Settings&, std::int32_t*) { j.plan.failNewDoubleArrayAt = 1; }, outOfMemory,
                      "Java heap space", 0},
        SeededFailure{"resultArrayNullWithoutAnException", Flag::Zeroed,
                      [](FakeJni& j, Settings&, std::int32_t*) {
                          // Each of the four generations creates one array for its designs, so the
                          // fifth creation is the result array. That is why all 4 evaluations are
                          // expected before this failure.
                          j.plan.failNewDoubleArrayAt = 5;
                          // The creation then returns null with no exception pending, so the entry
                          // has to raise its own error; the expected message differs from the Java
                          // heap one for that reason.
                          j.plan.newDoubleArrayRaises = false;
                      },
                      outOfMemory, "out of native memory", 4},
        SeededFailure{"upperBoundsElementsNotObtained", Flag::Zeroed,
                      [](FakeJni& j, Settings&, std::int32_t*) { j.plan.failElementsAt = 2; }, outOfMemory,
                      "Java heap space", 0},
        SeededFailure{"noFitnessAboveMinusDoubleMax", Flag::Null,
                      [](FakeJni& j, Settings&, std::int32_t*) {
                          j.objective = [](const std::vector<double>& batch) {
                              // Minus infinity lies below -DBL_MAX, so no design ever counts as
                              // the best. The run still goes through all its generations, and the
                              // failure appears only when there is no result to return.
                              return std::vector<double>(batch.size() / 2, -HUGE_VAL);
                          };
                      },
                      illegalState, "no design received a fitness greater than -Double.MAX_VALUE", 4},
        SeededFailure{"populationSizeZero", Flag::Zeroed,
                      [](FakeJni&, Settings& s, std::int32_t*) { s.populationSize = 0; }, illegalArgument,
                      "populationSize must be at least 1, got 0", 0},
        SeededFailure{"stopFlagOnTheHeap", Flag::Heap, [](FakeJni&, Settings&, std::int32_t*) {}, illegalArgument,
                      "stopFlag must be a direct java.nio.ByteBuffer", 0},
        SeededFailure{"stopFlagOfTwoBytes", Flag::TwoBytes, [](FakeJni&, Settings&, std::int32_t*) {},
                      illegalArgument, "stopFlag must hold at least 4 bytes, got 2", 0},
        SeededFailure{"stopFlagMisaligned", Flag::Misaligned, [](FakeJni&, Settings&, std::int32_t*) {},
                      illegalArgument, "stopFlag's address must be aligned to 4 bytes", 0},
        // A bad flag is reported before the arrays are looked at.
        SeededFailure{"stopFlagOnTheHeapAndPopulationSizeZero", Flag::Heap,
                      [](FakeJni&, Settings& s, std::int32_t*) { s.populationSize = 0; }, illegalArgument,
                      "stopFlag must be a direct", 0},
        SeededFailure{"stopFlagSetBeforeTheCall", Flag::Set, [](FakeJni&, Settings&, std::int32_t*) {},
                      cancellation, "the run's stop flag was set", 0},
        SeededFailure{"stopFlagSetInTheSecondEvaluation", Flag::Zeroed, flagAfterEvaluation(2), cancellation,
                      "the run's stop flag was set", 2},
        // The last generation's evaluation is done: the run completes.
        SeededFailure{"stopFlagSetInTheLastEvaluation", Flag::Zeroed, flagAfterEvaluation(4), nullptr, "", 4}),
    [](const testing::TestParamInfo<SeededFailure>& info) { return std::string(info.param.name); });

// A run whose draws between two evaluations would take hours: the flag, set in the first
// evaluation, ends it in the draws that follow.
TEST(SeededEntry, StopFlagEndsTheRunBetweenCallbacks) {
    FakeJni jni;
    Settings settings;
    settings.variableCount = 1;
    settings.lowerBounds = {0.0};
    settings.upperBounds = {1.0};
    settings.bitsPerVariable = {8};
    settings.populationSize = 1000;
    settings.islandCount = 1;
    // A second generation must still be ahead when the flag is set; in the last evaluation it
    // would come too late to cancel the run.
    settings.generationCount = 2;
    // The size is relative to the population: 1.0e6 × 1000 = 10^9. One tournament per individual
    // makes 1000 × 10^9 = 10^12 draws before the next evaluation.
    settings.relativeTournamentSize = 1.0e6;  // 10^9 entrants per tournament
    // Four bytes is the smallest buffer the entry accepts as a flag.
    jobject flag = jni.callerDirectBuffer(4);
    std::int32_t* word = jni.bufferWord(flag);
    jni.objective = [word](const std::vector<double>& batch) {
        *word = 1;
        // One variable per design here, so the batch holds as many doubles as designs and is not
        // halved.
        return std::vector<double>(batch.size(), 0.0);
    };
    const fake::Execution execution = fake::executeSeeded(jni, settings, 9, flag);
    EXPECT_EQ(execution.result, nullptr);
    ASSERT_TRUE(jni.pending.has_value());
    EXPECT_EQ(jni.pending->className, cancellation);
    // A count of 1 proves that the run stopped within the draws and did not get as far as the
    // second generation's callback.
    EXPECT_EQ(jni.evaluations, 1);
    fake::expectCleanBoundary(jni, execution, settings);
}

}  // namespace
