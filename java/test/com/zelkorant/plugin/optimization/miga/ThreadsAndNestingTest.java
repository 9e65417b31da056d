package com.zelkorant.plugin.optimization.miga;

import static com.zelkorant.plugin.optimization.miga.Checks.assertSameCalls;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.function.Function;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * Many calls at once on many threads, and calls made from inside a callback of another call:
 * each gets what it gets alone.
 */
class ThreadsAndNestingTest {

    /** A different run for every k: sizes, rates and migration vary, each over its own seed. */
    private static RunArgs runNumber(int k) {
        int[] bits = new int[2 + k % 4];
        for (int i = 0; i < bits.length; i++) {
            bits[i] = 3 + (k + i) % 6;
        }
        return RunArgs.of(-3.0 - k, 2.0 + k, bits).population(6 + k % 5).islands(1 + k % 4).elite(k % 3)
                .migration(0.2, 1 + k % 3).generations(6 + k % 7).tournament(0.3).crossover(0.7)
                .mutation(0.05);
    }

    private static RecordingHost hostNumber(int k, RunArgs args, RecordingHost.Stream stream) {
        return new RecordingHost(stream, RecordingHost.perDesign(args.variableCount,
                k % 2 == 0 ? RecordingHost::negativeRastrigin : RecordingHost::negativeSphere));
    }

    private record Outcome(RecordingHost host, double[] result) {
    }

    /** What one call of the concurrent set gave: its host, and its result or its exception. */
    private record Ending(RecordingHost host, double[] result, Throwable thrown) {
    }

    static final class Abandoned extends RuntimeException {
        Abandoned(int k) {
            super("host " + k + " gave up");
        }
    }

    /**
     * Run k of the concurrent set; every fourth host throws at its draw 300 + k, so aborted
     * calls run beside completed ones. {@code atDraw50} runs on entering draw 50.
     */
    private static Ending callNumber(int k, Runnable atDraw50) {
        RunArgs args = runNumber(k);
        RecordingHost.Stream seeded = RecordingHost.seeded(1000 + k);
        Abandoned planted = new Abandoned(k);
        RecordingHost host = hostNumber(k, args, number -> {
            if (number == 50) {
                atDraw50.run();
            }
            if (k % 4 == 3 && number == 300 + k) {
                throw planted;
            }
            return seeded.draw(number);
        });
        try {
            return new Ending(host, args.runOn(host), null);
        } catch (Abandoned e) {
            assertSame(planted, e, "run " + k + " gets its own host's exception");
            return new Ending(host, null, e);
        }
    }

    /**
     * Every host waits at its 50th draw until all the calls have reached theirs, so all of
     * them are inside the library at the same moment, whatever the scheduler does.
     */
    @ParameterizedTest(name = "{0} threads")
    @ValueSource(ints = {8, 32})
    void independentHostsOnManyThreadsGetTheSequentialResultsAndCalls(int threads) throws Exception {
        List<Ending> sequential = new ArrayList<>();
        for (int k = 0; k < threads; k++) {
            sequential.add(callNumber(k, () -> { }));
        }

        CyclicBarrier allInside = new CyclicBarrier(threads);
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        try {
            List<Future<Ending>> futures = new ArrayList<>();
            for (int k = 0; k < threads; k++) {
                int run = k;
                futures.add(pool.submit(
                        () -> callNumber(run, () -> rethrowing(() -> allInside.await(60, TimeUnit.SECONDS)))));
            }
            for (int k = 0; k < threads; k++) {
                Ending alone = sequential.get(k);
                Ending concurrent = futures.get(k).get(120, TimeUnit.SECONDS);
                assertEquals(k % 4 == 3, alone.thrown != null, "run " + k + " alone ends as planned");
                assertArrayEquals(alone.result, concurrent.result, "run " + k);
                assertEquals(alone.thrown == null, concurrent.thrown == null, "run " + k + " threw");
                assertSameCalls(alone.host, concurrent.host);
            }
        } finally {
            pool.shutdownNow();
        }
    }

    // ---- nesting ----------------------------------------------------------------------------

    private static final RunArgs OUTER = runNumber(5);
    private static final RunArgs INNER = runNumber(2);

    private static RecordingHost.Evaluator outerObjective() {
        return RecordingHost.perDesign(OUTER.variableCount, RecordingHost::negativeSphere);
    }

    /** Called on entering each callback of the outer run: kind 'R' or 'E' and its number from 1. */
    private interface Nest {
        void at(char kind, int number) throws Throwable;
    }

    /** An outer host that calls {@code nest} on entering each of its callbacks. */
    private static RecordingHost nestingHost(Nest nest) {
        RecordingHost.Stream seeded = RecordingHost.seeded(55);
        RecordingHost.Evaluator objective = outerObjective();
        return new RecordingHost(number -> {
            rethrowing(() -> nest.at('R', number));
            return seeded.draw(number);
        }, (g, designs) -> {
            rethrowing(() -> nest.at('E', g));
            return objective.evaluate(g, designs);
        });
    }

    private interface Action {
        void run() throws Throwable;
    }

    private static void rethrowing(Action action) {
        try {
            action.run();
        } catch (RuntimeException | Error e) {
            throw e;
        } catch (Throwable t) {
            throw new AssertionError(t);
        }
    }

    @ParameterizedTest(name = "inside {0} number {1}")
    @CsvSource({"R, 1", "R, 137", "E, 1", "E, 4"})
    void aCallNestedInACallbackAndTheCallAroundItGetWhatEachGetsAlone(char kind, int number) {
        RecordingHost outerAlone = new RecordingHost(RecordingHost.seeded(55), outerObjective());
        double[] outerResult = OUTER.runOn(outerAlone);
        RecordingHost innerAlone = hostNumber(2, INNER, RecordingHost.seeded(66));
        double[] innerResult = INNER.runOn(innerAlone);

        List<Outcome> nested = new ArrayList<>();
        RecordingHost outer = nestingHost((k, n) -> {
            if (k == kind && n == number) {
                RecordingHost inner = hostNumber(2, INNER, RecordingHost.seeded(66));
                nested.add(new Outcome(inner, INNER.runOn(inner)));
            }
        });
        double[] result = OUTER.runOn(outer);

        assertEquals(1, nested.size(), "the nested call was made");
        assertArrayEquals(innerResult, nested.get(0).result, "inner result");
        assertSameCalls(innerAlone, nested.get(0).host);
        assertArrayEquals(outerResult, result, "outer result");
        assertSameCalls(outerAlone, outer);
    }

    @ParameterizedTest(name = "inside {0} number {1}")
    @CsvSource({"R, 3", "E, 2"})
    void callsNestedThreeDeepGetWhatEachGetsAlone(char kind, int number) {
        RecordingHost innerAlone = hostNumber(2, INNER, RecordingHost.seeded(66));
        double[] innerResult = INNER.runOn(innerAlone);
        RecordingHost outerAlone = new RecordingHost(RecordingHost.seeded(55), outerObjective());
        double[] outerResult = OUTER.runOn(outerAlone);

        // outer -> middle (a run like the outer one) -> inner
        List<Outcome> innermost = new ArrayList<>();
        List<Outcome> middle = new ArrayList<>();
        RecordingHost outer = nestingHost((k, n) -> {
            if (k == kind && n == number) {
                RecordingHost m = nestingHost((k2, n2) -> {
                    if (k2 == kind && n2 == number) {
                        RecordingHost inner = hostNumber(2, INNER, RecordingHost.seeded(66));
                        innermost.add(new Outcome(inner, INNER.runOn(inner)));
                    }
                });
                middle.add(new Outcome(m, OUTER.runOn(m)));
            }
        });
        double[] result = OUTER.runOn(outer);

        assertEquals(1, middle.size());
        assertEquals(1, innermost.size());
        assertArrayEquals(innerResult, innermost.get(0).result);
        assertSameCalls(innerAlone, innermost.get(0).host);
        assertArrayEquals(outerResult, middle.get(0).result);
        assertSameCalls(outerAlone, middle.get(0).host);
        assertArrayEquals(outerResult, result);
        assertSameCalls(outerAlone, outer);
    }

    static final class InnerFailure extends RuntimeException {
        InnerFailure() {
            super("inner host failed");
        }
    }

    /**
     * The inner call fails either with its host's own exception or with the library's
     * IllegalStateException (a draw of 1.0 picks no index); the outer callback lets it pass.
     */
    @ParameterizedTest(name = "inside {0} number {1}, inner fails by {2}")
    @CsvSource({"R, 1, HOST_EXCEPTION", "R, 90, LIBRARY_EXCEPTION", "E, 1, LIBRARY_EXCEPTION", "E, 3, HOST_EXCEPTION"})
    void anExceptionFromTheNestedCallEndsTheOuterCallWithThatSameException(char kind, int number, String how) {
        InnerFailure planted = new InnerFailure();
        Function<Integer, Double> innerDraw = how.equals("HOST_EXCEPTION")
                ? n -> { if (n == 7) { throw planted; } return 0.25; }
                : n -> n == 7 ? 1.0 : 0.25;
        List<Throwable> fromInner = new ArrayList<>();
        RecordingHost outer = nestingHost((k, n) -> {
            if (k == kind && n == number) {
                RecordingHost inner = hostNumber(2, INNER, innerDraw::apply);
                try {
                    INNER.runOn(inner);
                } catch (Throwable t) {
                    fromInner.add(t);
                    throw t;
                }
            }
        });

        Throwable thrown = assertThrows(Throwable.class, () -> OUTER.runOn(outer));

        assertEquals(1, fromInner.size(), "the inner call failed");
        assertSame(fromInner.get(0), thrown);
        if (how.equals("HOST_EXCEPTION")) {
            assertSame(planted, thrown);
        } else {
            assertInstanceOf(IllegalStateException.class, thrown);
        }
        RecordingHost.Call last = outer.lastCall();
        assertNotNull(last);
        assertEquals(kind, last.kind, "the outer host's last call is the one that nested");
        assertEquals(number, kind == 'R' ? outer.drawCount() : outer.batchCount(), "no outer call after it");
    }
}
