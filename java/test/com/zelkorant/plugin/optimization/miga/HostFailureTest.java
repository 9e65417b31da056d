package com.zelkorant.plugin.optimization.miga;

import static com.zelkorant.plugin.optimization.miga.Checks.assertMessageContains;
import static com.zelkorant.plugin.optimization.miga.Checks.assertResultIsBestSent;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.Named;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * What happens when the host misbehaves: a callback that throws, a callback that is missing, a
 * random number the library cannot use, a fitness array that is missing or too short, and a run
 * in which no design ever received a usable fitness.
 */
class HostFailureTest {

    /** Three islands of five, two variables of 6 bits: 15 designs per batch. */
    private static RunArgs smallRun() {
        return RunArgs.of(-2.0, 2.0, 6, 6).islands(3).population(5).elite(1).migration(0.2, 2).tournament(0.4);
    }

    static final class HostFailure extends RuntimeException {
        HostFailure(String message) {
            super(message);
        }
    }

    static final class HostError extends Error {
        HostError(String message) {
            super(message);
        }
    }

    // ---- a callback throws ------------------------------------------------------------------

    static Stream<Arguments> throwingCallbacks() {
        int initial = smallRun().initialDraws();
        Supplier<Throwable> runtime = () -> new HostFailure("host gave up");
        Supplier<Throwable> error = () -> new HostError("host broke");
        return Stream.of(
                Arguments.of('E', 1, runtime),
                Arguments.of('E', 2, error),
                Arguments.of('E', 4, runtime),
                Arguments.of('R', 1, runtime),
                Arguments.of('R', initial, error),
                Arguments.of('R', initial + 1, runtime));
    }

    @ParameterizedTest(name = "{0} call {1} throws")
    @MethodSource("throwingCallbacks")
    void anExceptionFromACallbackReachesTheCallerAndEndsTheRun(char kind, int ordinal, Supplier<Throwable> make) {
        RunArgs args = smallRun().generations(5);
        Throwable planted = make.get();
        RecordingHost.Stream seeded = RecordingHost.seeded(5);
        RecordingHost.Stream stream = number -> {
            double value = seeded.draw(number);
            if (kind == 'R' && number == ordinal) {
                throw sneaky(planted);
            }
            return value;
        };
        RecordingHost.Evaluator objective = RecordingHost.perDesign(2, RecordingHost::negativeSphere);
        RecordingHost host = new RecordingHost(stream, (g, designs) -> {
            if (kind == 'E' && g == ordinal) {
                throw sneaky(planted);
            }
            return objective.evaluate(g, designs);
        });

        Throwable thrown = assertThrows(Throwable.class, () -> args.runOn(host));

        assertSame(planted, thrown);
        RecordingHost.Call last = host.lastCall();
        assertEquals(kind, last.kind, "the throwing callback is the last host call");
        if (kind == 'E') {
            assertEquals(ordinal, host.batchCount(), "evaluations");
        } else {
            assertEquals(ordinal, host.drawCount(), "draws");
        }
    }

    private static RuntimeException sneaky(Throwable t) {
        if (t instanceof RuntimeException r) {
            throw r;
        }
        if (t instanceof Error e) {
            throw e;
        }
        throw new AssertionError(t);
    }

    // ---- a callback is missing --------------------------------------------------------------

    /** Has evaluateGeneration but no randomNumber. */
    static class NoRandomHost extends MIGA {
        int evaluations;

        public double[] evaluateGeneration(double[] designs) {
            evaluations++;
            return new double[designs.length];
        }
    }

    /** randomNumber returns float: descriptor "()F", not "()D". */
    static class FloatRandomHost extends NoRandomHost {
        public float randomNumber() {
            return 0.25f;
        }
    }

    /** Has randomNumber but no evaluateGeneration. */
    static class NoEvaluateHost extends MIGA {
        int draws;

        public double randomNumber() {
            draws++;
            return 0.3;
        }
    }

    /** evaluateGeneration takes float[]: descriptor "([F)[D", not "([D)[D". */
    static class FloatEvaluateHost extends NoEvaluateHost {
        public double[] evaluateGeneration(float[] designs) {
            return new double[designs.length];
        }
    }

    /** evaluateGeneration returns float[]: descriptor "([D)[F". */
    static class FloatFitnessHost extends NoEvaluateHost {
        public float[] evaluateGeneration(double[] designs) {
            return new float[designs.length];
        }
    }

    static Stream<Arguments> hostsWithoutRandomNumber() {
        return Stream.of(Arguments.of(Named.of("no randomNumber", new NoRandomHost())),
                Arguments.of(Named.of("float randomNumber()", new FloatRandomHost())));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("hostsWithoutRandomNumber")
    void withoutRandomNumberTheRunFailsAtTheFirstDrawBeforeAnyEvaluation(NoRandomHost host) {
        NoSuchMethodError thrown = assertThrows(NoSuchMethodError.class, () -> smallRun().generations(3).runOn(host));
        assertMessageContains(thrown, "randomNumber");
        assertEquals(0, host.evaluations);
    }

    static Stream<Arguments> hostsWithoutEvaluateGeneration() {
        return Stream.of(Arguments.of(Named.of("no evaluateGeneration", new NoEvaluateHost())),
                Arguments.of(Named.of("double[] evaluateGeneration(float[])", new FloatEvaluateHost())),
                Arguments.of(Named.of("float[] evaluateGeneration(double[])", new FloatFitnessHost())));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("hostsWithoutEvaluateGeneration")
    void withoutEvaluateGenerationTheRunFailsAtTheFirstEvaluationAfterTheInitialDraws(NoEvaluateHost host) {
        RunArgs args = smallRun().generations(3);
        NoSuchMethodError thrown = assertThrows(NoSuchMethodError.class, () -> args.runOn(host));
        assertMessageContains(thrown, "evaluateGeneration");
        assertEquals(args.initialDraws(), host.draws, "all initial draws and nothing after");
    }

    // ---- values the library cannot use -----------------------------------------------------

    static Stream<Arguments> unusableRandomNumbers() {
        int firstSelectionDraw = smallRun().initialDraws() + 1;
        return Stream.of(
                Arguments.of(1, Double.NaN, "NaN"),
                Arguments.of(1, 1.0, "1.0"),
                Arguments.of(7, -0.1, "-0.1"),
                Arguments.of(1, Double.POSITIVE_INFINITY, "Infinity"),
                Arguments.of(2, Double.NEGATIVE_INFINITY, "-Infinity"),
                Arguments.of(3, 1.5, "1.5"),
                Arguments.of(firstSelectionDraw, Double.NaN, "NaN"),
                Arguments.of(firstSelectionDraw + 4, 1.0, "1.0"),
                Arguments.of(firstSelectionDraw + 1, -Double.MIN_VALUE, "E-324"));
    }

    @ParameterizedTest(name = "draw {0} returns {1}")
    @MethodSource("unusableRandomNumbers")
    void aRandomNumberOutsideTheUnitIntervalEndsTheRun(int number, double value, String shown) {
        RunArgs args = smallRun().generations(1);
        RecordingHost.Stream seeded = RecordingHost.seeded(9);
        RecordingHost host = new RecordingHost(n -> n == number ? value : seeded.draw(n),
                RecordingHost.perDesign(2, RecordingHost::negativeSphere));

        IllegalStateException thrown = assertThrows(IllegalStateException.class, () -> args.runOn(host));

        assertMessageContains(thrown, "randomNumber", shown);
        assertEquals(number, host.drawCount(), "no draw after the bad one");
        assertTrue(host.lastCall().isDraw(), "no evaluation after the bad draw");
        assertEquals(number > args.initialDraws() ? 1 : 0, host.batchCount());
    }

    static Stream<Arguments> unusableFitnessArrays() {
        return Stream.of(
                Arguments.of("null", null, new String[] {"15"}),
                Arguments.of("7 of 15", new double[7], new String[] {"7", "15"}),
                Arguments.of("14 of 15", new double[14], new String[] {"14", "15"}),
                Arguments.of("empty", new double[0], new String[] {"0", "15"}));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("unusableFitnessArrays")
    void aMissingOrShortFitnessArrayEndsTheRun(String name, double[] fitness, String[] shown) {
        RunArgs args = smallRun().generations(3);
        RecordingHost host = new RecordingHost(RecordingHost.seeded(3),
                (g, designs) -> fitness == null ? null : fitness.clone());

        IllegalStateException thrown = assertThrows(IllegalStateException.class, () -> args.runOn(host));

        assertMessageContains(thrown, shown);
        assertEquals(1, host.batchCount());
        assertTrue(host.lastCall().isBatch(), "no host call after the bad evaluation");
    }

    @Test
    void aLongerFitnessArrayIsReadOnlyUpToTheDesignCountAndNotWritten() {
        RunArgs args = smallRun().generations(1);
        double[] returned = new double[15 + 4];
        for (int k = 0; k < 15; k++) {
            returned[k] = k == 9 ? 3.0 : -k;
        }
        Arrays.fill(returned, 15, returned.length, 1e300);
        double[] before = returned.clone();
        RecordingHost host = new RecordingHost(RecordingHost.seeded(4), (g, designs) -> returned);

        double[] result = args.runOn(host);

        assertArrayEquals(Checks.design(host.batches().get(0).designs, 9, 2), result);
        assertArrayEquals(before, returned, "the host's array is not written");
    }

    static Stream<Arguments> noUsableFitness() {
        double max = -Double.MAX_VALUE;
        double ninf = Double.NEGATIVE_INFINITY;
        double nan = Double.NaN;
        return Stream.of(
                Arguments.of("all NaN", 1, nan, nan, nan),
                Arguments.of("all -Infinity", 1, ninf, ninf, ninf),
                Arguments.of("all -Double.MAX_VALUE", 1, max, max, max),
                Arguments.of("a mixture", 1, nan, ninf, max),
                Arguments.of("a mixture over three generations", 3, max, nan, ninf));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("noUsableFitness")
    void aRunInWhichNoDesignBeatMinusDoubleMaxValueFails(String name, int generations, double a, double b, double c) {
        RunArgs args = smallRun().generations(generations);
        double[] pattern = {a, b, c};
        RecordingHost host = new RecordingHost(RecordingHost.seeded(8), (g, designs) -> {
            double[] f = new double[15];
            for (int k = 0; k < f.length; k++) {
                f[k] = pattern[(k + g) % 3];
            }
            return f;
        });

        IllegalStateException thrown = assertThrows(IllegalStateException.class, () -> args.runOn(host));

        assertMessageContains(thrown, "-Double.MAX_VALUE");
        assertEquals(generations, host.batchCount(), "every generation is evaluated");
    }

    @Test
    void aRunWhoseFirstUsableFitnessComesLateReturnsTheBestOfLaterGenerations() {
        RunArgs args = smallRun().generations(4);
        RecordingHost.Evaluator objective = RecordingHost.perDesign(2, RecordingHost::negativeSphere);
        RecordingHost host = new RecordingHost(RecordingHost.seeded(12), (g, designs) -> {
            double[] f = objective.evaluate(g, designs);
            if (g == 1) {
                Arrays.fill(f, Double.NaN);
            }
            return f;
        });

        double[] result = args.runOn(host);

        assertEquals(4, host.batchCount());
        assertResultIsBestSent(host, result, 2, 15);
    }
}
