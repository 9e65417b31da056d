// The entry point's failure roads, each driven through the real executeMIGA: a host
// exception or a broken host promise at a chosen point must end the call with exactly one
// pending exception, null returned, everything borrowed released and no host call after it.

#include "EntryPoint.h"
#include "ScriptedHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using fake::FakeJni;
using fake::HostCall;
using fake::Settings;

// The default settings: 2 islands × (2 × 4 + 1 + 1) individuals × 5 genes = 100 draws to
// create the islands, then 2 × 4 × 2 = 16 selection draws per generation.
constexpr long creationDraws = 100;

// Names what the recorded host calls must end with. Draw and Evaluation compare the kind of the
// last entry of jni.calls, Nothing demands that the list is empty, and Unchecked skips the
// comparison.
enum class Last { Draw, Evaluation, Nothing, Unchecked };

// One way to make the call fail and the traces it must leave. stage may change the fake host, its
// random stream or the settings. messagePart is matched as a substring, so a case can give just
// the telling end of a message, such as "at draw 37".
struct FailureCase {
    const char* name;
    std::function<void(FakeJni&, Settings&)> stage;
    const char* exceptionClass;
    const char* messagePart;
    // The failing draw is counted too: a host that throws at draw 37 leaves 37 draws, and the same
    // holds for evaluations.
    long draws;       // -1: not checked
    int evaluations;  // -1: not checked
    Last lastCall;    // the kind of the last host call, which must be the failing one
    // A full set is three. When the first request fails the count is 0, and when the third fails
    // it is 2, so a failed request is not counted.
    int borrows;      // element sets obtained; -1: not checked
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public testing::TestWithParam<FailureCase> {};

// Runs one staged failure through the whole entry point, then checks what Java would see (null and
// the exception) before what the fake host recorded (borrows, draws, evaluations, last call).
TEST_P(Failure, LeavesOnePendingExceptionAndNothingBehind) {
    const FailureCase& c = GetParam();
    FakeJni jni;
    Settings settings;
    jni.randomStream = scripted::seeded(3);
    // The stage runs after the default stream is installed, so that a case can replace the stream,
    // and before the call, which takes the settings as the stage left them.
    c.stage(jni, settings);
    const fake::Execution execution = fake::execute(jni, settings);

    EXPECT_EQ(execution.result, nullptr);
    // This has to be an ASSERT: the lines below dereference the optional, which is undefined when
    // no exception is pending.
    ASSERT_TRUE(jni.pending.has_value()) << "no exception pending";
    EXPECT_EQ(jni.pending->className, c.exceptionClass) << jni.pending->message;
    EXPECT_NE(jni.pending->message.find(c.messagePart), std::string::npos) << jni.pending->message;
    // Counts the exceptions raised, not just the one still pending: a second one raised over the
    // first would also leave a single exception pending.
    EXPECT_EQ(jni.exceptionsThrown, 1);
    fake::expectCleanBoundary(jni, execution, settings);
    if (c.borrows >= 0) {
        EXPECT_EQ(static_cast<int>(jni.borrows.size()), c.borrows);
    }
    if (c.draws >= 0) {
        EXPECT_EQ(jni.draws, c.draws);
    }
    if (c.evaluations >= 0) {
        EXPECT_EQ(jni.evaluations, c.evaluations);
    }
    // The call staged to fail must be the last one recorded; a later call of the other kind means
    // that the run carried on. The emptiness checks are ASSERTs because back() needs at least one
    // element.
    switch (c.lastCall) {
        case Last::Draw:
            ASSERT_FALSE(jni.calls.empty());
            EXPECT_TRUE(jni.calls.back().isDraw()) << "the run went on after the failure";
            break;
        case Last::Evaluation:
            ASSERT_FALSE(jni.calls.empty());
            EXPECT_FALSE(jni.calls.back().isDraw()) << "the run went on after the failure";
            break;
        case Last::Nothing:
            EXPECT_TRUE(jni.calls.empty()) << jni.calls.size() << " host calls";
            break;
        case Last::Unchecked:
            break;
    }
}

// A stream from seed 3 with one value replaced.
std::function<double(long)> seededExcept(long at, double value) {
    // Here draws are numbered from 0, while plan.throwAtDraw counts from 1. Replacing draw 49
    // therefore expects 50 draws in all, and replacing creationDraws + 4 expects creationDraws +
    // 5.
    return [rest = scripted::seeded(3), at, value](long draw) mutable {
        // The underlying stream advances even when its value is discarded, so the draws after the
        // replaced one keep the values they have in the plain seed 3 stream.
        const double next = rest(draw);
        return draw == at ? value : next;
    };
}

// Expected class names, written with slashes as JNI's FindClass takes them.
const char* runtime = fake::hostFailureClass;
const char* noMethod = "java/lang/NoSuchMethodError";
const char* outOfMemory = "java/lang/OutOfMemoryError";
const char* illegalState = "java/lang/IllegalStateException";
const char* illegalArgument = "java/lang/IllegalArgumentException";

// The counts place each failure in the run. Draw 103 comes with one evaluation, since the first
// generation is evaluated between the 100 creation draws and selection. A missing randomNumber
// ends the call before any draw, but a missing evaluateGeneration shows after the 100 creation
// draws, when the last host call is still a draw.
INSTANTIATE_TEST_SUITE_P(
    Boundary, Failure,
    testing::Values(
        FailureCase{"hostThrowsAtTheFirstDraw", [](FakeJni& j, Settings&) { j.plan.throwAtDraw = 1; }, runtime,
                    "randomNumber failed at draw 1", 1, 0, Last::Draw, 3},
        FailureCase{"hostThrowsWhileIslandsAreCreated", [](FakeJni& j, Settings&) { j.plan.throwAtDraw = 37; },
                    runtime, "at draw 37", 37, 0, Last::Draw, 3},
        FailureCase{"hostThrowsDuringSelection",
                    [](FakeJni& j, Settings&) { j.plan.throwAtDraw = creationDraws + 3; }, runtime, "at draw 103",
                    creationDraws + 3, 1, Last::Draw, 3},
        FailureCase{"hostThrowsAtTheFirstEvaluation", [](FakeJni& j, Settings&) { j.plan.throwAtEvaluation = 1; },
                    runtime, "evaluateGeneration failed at evaluation 1", creationDraws, 1, Last::Evaluation, 3},
        FailureCase{"hostThrowsAtTheThirdEvaluation", [](FakeJni& j, Settings&) { j.plan.throwAtEvaluation = 3; },
                    runtime, "at evaluation 3", -1, 3, Last::Evaluation, 3},
        FailureCase{"noRandomNumberMethod", [](FakeJni& j, Settings&) { j.plan.noRandomNumber = true; }, noMethod,
                    "randomNumber", 0, 0, Last::Nothing, 3},
        FailureCase{"noEvaluateGenerationMethod", [](FakeJni& j, Settings&) { j.plan.noEvaluateGeneration = true; },
                    noMethod, "evaluateGeneration", creationDraws, 0, Last::Draw, 3},
        FailureCase{"designsArrayNotCreated", [](FakeJni& j, Settings&) { j.plan.failNewDoubleArrayAt = 1; },
                    outOfMemory, "Java heap space", creationDraws, 0, Last::Draw, 3},
        FailureCase{"designsArrayNullWithoutAnException",
                    [](FakeJni& j, Settings&) {
                        // The first double array is the one for the designs. With
                        // newDoubleArrayRaises off, the fake returns null and leaves nothing
                        // pending, so the engine side has to raise the error itself; the different
                        // message tells the two roads apart.
                        j.plan.failNewDoubleArrayAt = 1;
                        j.plan.newDoubleArrayRaises = false;
                    },
                    outOfMemory, "out of native memory", creationDraws, 0, Last::Draw, 3},
        // Four generations make four designs arrays; the fifth array is the result.
        FailureCase{"resultArrayNotCreated", [](FakeJni& j, Settings&) { j.plan.failNewDoubleArrayAt = 5; },
                    outOfMemory, "Java heap space", -1, 4, Last::Draw, 3},
        FailureCase{"resultArrayNullWithoutAnException",
                    [](FakeJni& j, Settings&) {
                        // The same silent null, now for the result: all four evaluations are done,
                        // and the finished run must still end in an exception.
                        j.plan.failNewDoubleArrayAt = 5;
                        j.plan.newDoubleArrayRaises = false;
                    },
                    outOfMemory, "out of native memory", -1, 4, Last::Draw, 3},
        FailureCase{"lowerBoundsElementsNotObtained", [](FakeJni& j, Settings&) { j.plan.failElementsAt = 1; },
                    outOfMemory, "Java heap space", 0, 0, Last::Nothing, 0},
        FailureCase{"bitsElementsNullWithoutAnException",
                    [](FakeJni& j, Settings&) {
                        // The third request is the one for bitsPerVariable. The two element sets
                        // already obtained must be given back although the run never started.
                        j.plan.failElementsAt = 3;
                        j.plan.elementsRaise = false;
                    },
                    outOfMemory, "out of native memory", 0, 0, Last::Nothing, 2},
        FailureCase{"fitnessArrayNull", [](FakeJni& j, Settings&) { j.plan.nullFitnessAt = 2; }, illegalState,
                    "evaluateGeneration returned null; expected 8 fitness values", -1, 2, Last::Evaluation, 3},
        FailureCase{"fitnessArrayShort", [](FakeJni& j, Settings&) { j.plan.shortFitnessAt = 1; }, illegalState,
                    "evaluateGeneration returned 7 fitness values for 8 designs", creationDraws, 1, Last::Evaluation,
                    3},
        FailureCase{"randomNumberNaN", [](FakeJni& j, Settings&) { j.randomStream = seededExcept(0, std::nan("")); },
                    illegalState, "randomNumber returned NaN", 1, 0, Last::Draw, 3},
        FailureCase{"randomNumberOneWhileIslandsAreCreated",
                    [](FakeJni& j, Settings&) { j.randomStream = seededExcept(49, 1.0); }, illegalState,
                    "randomNumber returned 1.0;", 50, 0, Last::Draw, 3},
        FailureCase{"randomNumberNegativeDuringSelection",
                    [](FakeJni& j, Settings&) { j.randomStream = seededExcept(creationDraws + 4, -0.25); },
                    illegalState, "randomNumber returned -0.25;", creationDraws + 5, 1, Last::Draw, 3},
        FailureCase{"noFitnessAboveMinusDoubleMax",
                    [](FakeJni& j, Settings&) {
                        // The batch holds two variables per design, so 16 doubles give 8 fitness
                        // values. Negative infinity is not greater than -Double.MAX_VALUE, so no
                        // design becomes the best; the run still goes through its four evaluations
                        // and fails at the end.
                        j.objective = [](const std::vector<double>& batch) {
                            return std::vector<double>(batch.size() / 2, -HUGE_VAL);
                        };
                    },
                    illegalState, "no design received a fitness greater than -Double.MAX_VALUE", -1, 4, Last::Draw,
                    3},
        // Two spot checks of the argument checks; the Java tests go through all of them.
        FailureCase{"populationSizeZero", [](FakeJni&, Settings& s) { s.populationSize = 0; }, illegalArgument,
                    "populationSize must be at least 1, got 0", 0, 0, Last::Nothing, -1},
        FailureCase{"bitWidthAbove32", [](FakeJni&, Settings& s) { s.bitsPerVariable = {3, 33}; }, illegalArgument,
                    "bitsPerVariable[1] must be in 0..32, got 33", 0, 0, Last::Nothing, -1},
        // The exception class cannot be loaded: FindClass's own error is the one reported.
        FailureCase{"exceptionClassNotLoaded",
                    [](FakeJni& j, Settings& s) {
                        // The invalid size makes the code look up an exception class in the first
                        // place; that first lookup is the one that fails.
                        s.populationSize = 0;
                        j.plan.failFindClassAt = 1;
                    },
                    outOfMemory, "Java heap space", 0, 0, Last::Nothing, 3}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A run whose ring attempts are all rejected ends after a million of them in a row.
TEST(Boundary, MigrationRingThatNeverFormsEndsTheRun) {
    FakeJni jni;
    // Two million draws follow, too many to keep a record of each, so this test checks counters
    // and not the list of calls.
    jni.recordCalls = false;
    Settings settings;
    settings.variableCount = 1;
    settings.lowerBounds = {0.0};
    settings.upperBounds = {1.0};
    settings.bitsPerVariable = {1};
    settings.populationSize = 2;
    settings.migrationRate = 0.5;
    settings.eliteSize = 0;
    settings.relativeTournamentSize = 0.5;
    // Migration after every generation brings the ring attempts right after the first selection.
    settings.migrationInterval = 1;
    settings.generationCount = 2;
    // 2 × (2 × 2 + 1) × 1 creation draws and 2 × 2 × 1 selection draws, all 0.0; then the
    // ring attempts draw 0.0 and 0.5, u = 0 and v = 1, rejected every time.
    constexpr long before = 10 + 4;
    // Offsets are counted from the first ring draw: draw 14 gives 0.0, draw 15 gives 0.5, draw 16
    // gives 0.0 again. Each attempt thus sees the same pair, which holds only while exactly 14
    // draws come before.
    jni.randomStream = [](long draw) { return draw >= before && (draw - before) % 2 == 1 ? 0.5 : 0.0; };
    const fake::Execution execution = fake::execute(jni, settings);

    EXPECT_EQ(execution.result, nullptr);
    ASSERT_TRUE(jni.pending.has_value());
    EXPECT_EQ(jni.pending->className, illegalState);
    EXPECT_NE(jni.pending->message.find("migration ring"), std::string::npos) << jni.pending->message;
    EXPECT_EQ(jni.exceptionsThrown, 1);
    // Two draws for each of the 1,000,000 attempts, after the first 14: 2,000,014 in all. A
    // different limit or an extra draw per attempt changes this number.
    EXPECT_EQ(jni.draws, before + 2000000);
    // The run ends inside its first generation, so the second of the two is not evaluated.
    EXPECT_EQ(jni.evaluations, 1);
    fake::expectCleanBoundary(jni, execution, settings);
}

}  // namespace
