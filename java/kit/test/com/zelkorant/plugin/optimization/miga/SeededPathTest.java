package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import java.util.function.Function;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The library's own stream against the upcall path: for one seed, a run on the seed (the
 * default), its islands on any number of threads, and a run whose every number comes from
 * {@code random(new SplitMix64(seed)::nextDouble)} send the same designs to the objective, get
 * the same values, and end with the same history, result, stop reason or exception. And what
 * only the library's own stream can do: notice a stop between two callbacks.
 */
class SeededPathTest {
    /** What one run sent to its objective, in the order sent (sorted when evaluated in parallel). */
    static final class Log {
        final List<String> designs = Collections.synchronizedList(new ArrayList<>());
        final AtomicInteger calls = new AtomicInteger();
        final StopSignal signal = new StopSignal();
        boolean unordered;

        DesignObjective recording(Function<double[], Double> objective) {
            return x -> {
                calls.incrementAndGet();
                designs.add(Arrays.toString(x));
                return objective.apply(x);
            };
        }

        List<String> sent() {
            List<String> copy = new ArrayList<>(designs);
            if (unordered) Collections.sort(copy);
            return copy;
        }
    }

    /** A configuration: builds the run for a fresh log. */
    record Case(String name, Function<Log, Optimizer.Builder> run) {
        @Override
        public String toString() {
            return name;
        }
    }

    private static Optimizer.Builder small(Log log) {
        return Runs.small(log.recording(Runs::shiftedSphere));
    }

    private static Case small(String name, Consumer<Optimizer.Builder> settings) {
        return new Case(name, log -> {
            Optimizer.Builder builder = small(log);
            settings.accept(builder);
            return builder;
        });
    }

    static Stream<Case> cases() {
        return Stream.of(
                small("migration every 3 generations", b -> {}),
                small("no migration", b -> b.migrationRate(0)),
                small("one island", b -> b.islands(1)),
                small("odd populations", b -> b.islands(3).populationSize(7).eliteSize(3)),
                small("elite 0", b -> b.eliteSize(0)),
                small("tournament larger than the pool", b -> b.populationSize(5).relativeTournamentSize(3.0)),
                small("one generation", b -> b.generations(1)),
                small("evaluation budget", b -> b.limit(Limits.byEvaluations(500))),
                small("target", b -> b.limit(Limits.byTarget(2.0))),
                small("steady fitness", b -> b.limit(Limits.bySteadyFitness(2, 1e-2))),
                new Case("stop signal from a listener", log -> small(log).stopSignal(log.signal).listener(g -> {
                    if (g.number() == 4) log.signal.stop();
                })),
                new Case("stop signal from the objective", log -> Runs.small(log.recording(x -> {
                    if (log.calls.get() == 157) log.signal.stop();
                    return Runs.shiftedSphere(x);
                })).stopSignal(log.signal)),
                new Case("stop signal already stopped", log -> {
                    log.signal.stop();
                    return small(log).stopSignal(log.signal);
                }),
                new Case("interrupt from a listener", log -> small(log).listener(g -> {
                    if (g.number() == 3) Thread.currentThread().interrupt();
                })),
                new Case("NaN values", log -> Runs.small(log.recording(x -> x[0] < 0 ? Double.NaN : Runs.shiftedSphere(x)))),
                new Case("every value NaN", log -> Runs.small(log.recording(x -> Double.NaN)).generations(3)),
                new Case("maximising", log -> Runs.small(Optimizer.maximizing(Runs.PROBLEM,
                        log.recording(x -> -Runs.shiftedSphere(x))))),
                new Case("parallel", log -> {
                    log.unordered = true;
                    return small(log).parallelism(4);
                }),
                new Case("batch objective", log -> Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, designs -> {
                    double[] values = new double[designs.count()];
                    for (int i = 0; i < values.length; i++) {
                        double[] x = designs.copy(i);
                        log.designs.add(Arrays.toString(x));
                        values[i] = Runs.shiftedSphere(x);
                    }
                    return values;
                }))),
                new Case("objective throws", log -> Runs.small(log.recording(x -> {
                    if (log.calls.get() == 200) throw new IllegalStateException("design 200 broke");
                    return Runs.shiftedSphere(x);
                }))),
                new Case("listener throws", log -> small(log).listener(g -> {
                    if (g.number() == 2) throw new ArithmeticException("listener broke");
                })),
                small("setting rejected by the library", b -> b.populationSize(0)));
    }

    static Stream<Arguments> casesAndSeeds() {
        return cases().flatMap(c -> Stream.of(1L, 2L, -77L).map(seed -> Arguments.of(c, seed)));
    }

    /** Island threads of the seeded runs: the calling thread alone, a few, more than the islands. */
    private static final int[] ISLAND_THREADS = {1, 3, 8};

    /**
     * A run's outcome as text, equal exactly when the runs were equal bit for bit (times aside):
     * on the seed's stream with its islands on islandThreads threads, or on the upcall path (0).
     */
    private static String outcome(Case c, long seed, int islandThreads, Log log) {
        Optimizer.Builder builder = c.run().apply(log).seed(seed);
        if (islandThreads == 0) builder.random(new SplitMix64(seed)::nextDouble);
        else builder.islandThreads(islandThreads);
        try {
            return Runs.fingerprint(builder.run());
        } catch (RuntimeException e) {
            Throwable cause = e.getCause();
            return e.getClass().getName() + ": " + e.getMessage()
                    + (cause == null ? "" : " caused by " + cause.getClass().getName() + ": " + cause.getMessage());
        } finally {
            Thread.interrupted();
        }
    }

    @ParameterizedTest(name = "{0}, seed {1}")
    @MethodSource("casesAndSeeds")
    void bothPathsMakeTheSameRun(Case c, long seed) {
        Log upcallLog = new Log();
        String upcall = outcome(c, seed, 0, upcallLog);
        for (int threads : ISLAND_THREADS) {
            Log seededLog = new Log();
            String seeded = outcome(c, seed, threads, seededLog);
            assertEquals(upcall, seeded, threads + " island threads");
            assertEquals(upcallLog.sent(), seededLog.sent(), threads + " island threads");
        }
    }

    @Test
    void theTableCoversEveryWayARunEnds() {
        List<String> endings = new ArrayList<>();
        cases().forEach(c -> {
            String text = outcome(c, 1, 1, new Log());
            endings.add(text.substring(0, text.indexOf(' ')));
        });
        for (String ending : List.of("COMPLETED", "EVALUATION_LIMIT", "TARGET_REACHED", "STEADY_FITNESS", "CANCELLED",
                "INTERRUPTED", OptimizationException.class.getName() + ":", IllegalArgumentException.class.getName() + ":"))
            assertTrue(endings.contains(ending), ending + " not among " + endings);
    }

    // --- stops between callbacks: runs whose draws after the first generation would take
    // hours (1000 designs, each place chosen among 10^9 entrants); without a stop between the
    // callbacks these tests would not end.

    private static Optimizer.Builder endlessAfterTheFirstGeneration(CountDownLatch firstGeneration, AtomicInteger calls) {
        return Optimizer.minimizing(Problem.of(1, 0.0, 1.0, 8), x -> {
            calls.incrementAndGet();
            return x[0];
        }).islands(1).populationSize(1000).relativeTournamentSize(1.0e6).generations(5).listener(g -> {
            if (g.number() == 1) firstGeneration.countDown();
        });
    }

    /** Runs the optimiser on a thread of its own; returns what it gave. */
    private static Result runAside(Optimizer optimizer, CountDownLatch firstGeneration, Consumer<Thread> stop)
            throws InterruptedException {
        AtomicReference<Object> outcome = new AtomicReference<>();
        Thread runner = new Thread(() -> {
            try {
                outcome.set(optimizer.run());
            } catch (RuntimeException | Error e) {
                outcome.set(e);
            }
        });
        runner.start();
        firstGeneration.await();
        Thread.sleep(50);  // most likely into the draws by now; if not, the stop is seen in the callback
        stop.accept(runner);
        runner.join();
        if (outcome.get() instanceof Throwable failure) throw new AssertionError("the run failed", failure);
        return (Result) outcome.get();
    }

    @ParameterizedTest(name = "{0} island threads")
    @ValueSource(ints = {1, 4})
    void aStopSignalEndsTheRunBetweenCallbacks(int islandThreads) throws InterruptedException {
        CountDownLatch first = new CountDownLatch(1);
        AtomicInteger calls = new AtomicInteger();
        StopSignal signal = new StopSignal();
        Result result = runAside(endlessAfterTheFirstGeneration(first, calls).stopSignal(signal)
                .islandThreads(islandThreads).build(), first, runner -> signal.stop());
        assertEquals(StopReason.CANCELLED, result.stopReason());
        assertEquals(1, result.generations());
        assertEquals(1000, calls.get());
        assertNotNull(result.bestDesign());
    }

    @Test
    void anInterruptEndsTheRunBetweenCallbacks() throws InterruptedException {
        CountDownLatch first = new CountDownLatch(1);
        AtomicInteger calls = new AtomicInteger();
        Result result = runAside(endlessAfterTheFirstGeneration(first, calls).build(), first, Thread::interrupt);
        assertEquals(StopReason.INTERRUPTED, result.stopReason());
        assertEquals(1, result.generations());
        assertEquals(1000, calls.get());
    }

    @Test
    void aTimeLimitEndsTheRunBetweenCallbacksAfterTheFirstGeneration() throws InterruptedException {
        CountDownLatch first = new CountDownLatch(1);
        AtomicInteger calls = new AtomicInteger();
        Result result = runAside(endlessAfterTheFirstGeneration(first, calls).limit(Limits.byTime(Duration.ofMillis(500)))
                .build(), first, runner -> {});
        assertEquals(StopReason.TIME_LIMIT, result.stopReason());
        assertEquals("byTime(PT0.5S)", result.stopRule());
        assertEquals(1, result.generations());
        assertEquals(1000, calls.get());
    }

    @Test
    void aStreamOfOnesOwnTakesTheUpcallPathAndIsChecked() {
        double[] constant = {0.0};
        Result zeros = Runs.small(Runs::shiftedSphere).random(() -> constant[0]).generations(2).run();
        assertEquals(StopReason.COMPLETED, zeros.stopReason());
        assertFalse(zeros.stoppedEarly());
        Result seedOne = Runs.small(Runs::shiftedSphere).generations(2).run();
        assertFalse(Runs.fingerprint(seedOne).equals(Runs.fingerprint(zeros)), "the supplier was not used");

        IllegalStateException outOfRange = assertThrows(IllegalStateException.class,
                () -> Runs.small(Runs::shiftedSphere).random(() -> 1.0).run());
        assertTrue(outOfRange.getMessage().contains("randomNumber returned 1.0"), outOfRange.getMessage());
        IllegalArgumentException none = assertThrows(IllegalArgumentException.class,
                () -> Runs.small(Runs::shiftedSphere).random(null));
        assertEquals("random must not be null", none.getMessage());
    }

    @Test
    void islandThreadsBelowOneAreRefused() {
        IllegalArgumentException zero = assertThrows(IllegalArgumentException.class,
                () -> Runs.small(Runs::shiftedSphere).islandThreads(0));
        assertEquals("islandThreads must be at least 1, got 0", zero.getMessage());
    }
}
