package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Failures of the user's code, of the library's settings and of the kit's own settings. */
class FailureTest {
    @Test
    void aThrowingSequentialObjectiveEndsTheRunWithItsExceptionAsTheCause() {
        RuntimeException thrown = new ArithmeticException("bad design");
        List<Generation> seen = new ArrayList<>();
        int[] calls = {0};
        OptimizationException failure = assertThrows(OptimizationException.class, () -> Runs.small(x -> {
            if (++calls[0] == 2 * 80 + 5) throw thrown;
            return Runs.shiftedSphere(x);
        }).listener(seen::add).run());
        assertSame(thrown, failure.getCause());
        assertTrue(failure.getMessage().contains("design 4 of generation 3"), failure.getMessage());
        assertEquals(2, seen.size());
        // The JVM and the library are fine afterwards.
        assertFalse(Runs.small(Runs::shiftedSphere).run().stoppedEarly());
    }

    @Test
    void aThrowingWorkerEndsTheRunWithItsCauseOnceEveryWorkerHasStopped() {
        RuntimeException thrown = new IllegalStateException("worker failed");
        AtomicInteger busy = new AtomicInteger();
        AtomicInteger started = new AtomicInteger();
        int[] generation = {0};
        DesignObjective objective = x -> {
            busy.incrementAndGet();
            try {
                if (generation[0] == 2 && started.incrementAndGet() == 10) throw thrown;
                long until = System.nanoTime() + 200_000;
                while (System.nanoTime() < until) Thread.onSpinWait();
                return Runs.shiftedSphere(x);
            } finally {
                busy.decrementAndGet();
            }
        };
        OptimizationException failure = assertThrows(OptimizationException.class, () -> Runs.small(objective)
                .parallelism(8).listener(g -> generation[0] = g.number()).run());
        assertEquals(0, busy.get(), "workers still evaluating when the run ended");
        assertSame(thrown, failure.getCause());
        assertTrue(started.get() < 80, "the other workers went on through the whole batch");
    }

    @ParameterizedTest(name = "parallelism {0}")
    @org.junit.jupiter.params.provider.ValueSource(ints = {1, 4})
    void anErrorOfTheObjectivePassesThroughAsItIs(int parallelism) {
        Error thrown = new StackOverflowError("deep design");
        int[] calls = {0};
        Error error = assertThrows(Error.class, () -> Runs.small(x -> {
            synchronized (calls) {
                if (++calls[0] == 100) throw thrown;
            }
            return Runs.shiftedSphere(x);
        }).parallelism(parallelism).run());
        assertSame(thrown, error);
    }

    @Test
    void failuresOfListenersExecutorsAndBadBatchesEndTheRun() {
        RuntimeException thrown = new UnsupportedOperationException("listener");
        OptimizationException listener = assertThrows(OptimizationException.class, () -> Runs.small(Runs::shiftedSphere)
                .listener(g -> {
                    if (g.number() == 4) throw thrown;
                }).run());
        assertSame(thrown, listener.getCause());

        java.util.concurrent.RejectedExecutionException refused = new java.util.concurrent.RejectedExecutionException();
        OptimizationException rejected = assertThrows(OptimizationException.class, () -> Runs.small(Runs::shiftedSphere)
                .executor(task -> {
                    throw refused;
                }).run());
        assertSame(refused, rejected.getCause());
        assertEquals("the executor refused the evaluation of generation 1", rejected.getMessage());

        OptimizationException shortBatch = assertThrows(OptimizationException.class,
                () -> Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, d -> new double[d.count() - 1])).run());
        assertTrue(shortBatch.getMessage().contains("79 values for 80 designs"), shortBatch.getMessage());
    }

    static Stream<Arguments> badLibrarySettings() {
        return Stream.of(
                Arguments.of("islandCount", (Supplier<Optimizer.Builder>) () -> counting().islands(0)),
                Arguments.of("populationSize", (Supplier<Optimizer.Builder>) () -> counting().populationSize(-1)),
                Arguments.of("generationCount", (Supplier<Optimizer.Builder>) () -> counting().generations(0)),
                Arguments.of("migrationInterval", (Supplier<Optimizer.Builder>) () -> counting().migrationInterval(0)),
                Arguments.of("eliteSize", (Supplier<Optimizer.Builder>) () -> counting().eliteSize(-2)));
    }

    private static final AtomicInteger CALLS = new AtomicInteger();

    private static double count(double[] design) {
        CALLS.incrementAndGet();
        return 0;
    }

    private static Optimizer.Builder counting() {
        return Runs.small(FailureTest::count);
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badLibrarySettings")
    void aBadLibrarySettingFailsWithTheLibrarysExceptionBeforeAnyEvaluation(String name,
            Supplier<Optimizer.Builder> settings) {
        Optimizer optimizer = settings.get().build();
        CALLS.set(0);
        IllegalArgumentException failure = assertThrows(IllegalArgumentException.class, optimizer::run);
        assertTrue(failure.getMessage().startsWith(name), failure.getMessage());
        assertEquals(0, CALLS.get());
    }

    static Stream<Arguments> badKitSettings() {
        Optimizer.Builder builder = counting();
        return Stream.of(
                Arguments.of("parallelism must be at least 1, got 0", (Runnable) () -> builder.parallelism(0)),
                Arguments.of("executor must not be null", (Runnable) () -> builder.executor(null)),
                Arguments.of("listener must not be null", (Runnable) () -> builder.listener(null)),
                Arguments.of("stop rule must not be null", (Runnable) () -> builder.limit(null)),
                Arguments.of("evaluation budget must be at least 1, got 0", (Runnable) () -> Limits.byEvaluations(0)),
                Arguments.of("time budget must be positive, got PT0S", (Runnable) () -> Limits.byTime(Duration.ZERO)),
                Arguments.of("time budget must be positive, got PT-1S", (Runnable) () -> Limits.byTime(Duration.ofSeconds(-1))),
                Arguments.of("target must be a number, got NaN", (Runnable) () -> Limits.byTarget(Double.NaN)),
                Arguments.of("steady generations must be at least 1, got 0", (Runnable) () -> Limits.bySteadyFitness(0, 0)),
                Arguments.of("tolerance must be at least 0, got NaN", (Runnable) () -> Limits.bySteadyFitness(3, Double.NaN)),
                Arguments.of("tolerance must be at least 0, got -1.0", (Runnable) () -> Limits.bySteadyFitness(3, -1)),
                Arguments.of("variableCount must be at least 1, got -1", (Runnable) () -> Problem.of(-1, 0, 1, 8)),
                // A design of no values has nothing to optimise: refused in every form.
                Arguments.of("variableCount must be at least 1, got 0", (Runnable) () -> Problem.of(0, 0, 1, 8)),
                Arguments.of("a problem must have at least one variable, got none", (Runnable) () -> Problem.of(List.of())),
                Arguments.of("a problem must have at least one variable, got none",
                        (Runnable) () -> Problem.of(new double[0], new double[0], new int[0])),
                // A rule's reason is that of an early stop, checked when the rule is added.
                Arguments.of("stop rule Completing gives the reason COMPLETED; a rule must give the reason of an early stop",
                        (Runnable) () -> builder.limit(new Completing(StopReason.COMPLETED))),
                Arguments.of("stop rule Completing gives the reason null; a rule must give the reason of an early stop",
                        (Runnable) () -> builder.limit(new Completing(null))),
                // Rates are probabilities: the library would take NaN as 0 and 7 as 1.
                Arguments.of("mutationRate must be a number in 0..1, got NaN", (Runnable) () -> builder.mutationRate(Double.NaN)),
                Arguments.of("mutationRate must be a number in 0..1, got 7.0", (Runnable) () -> builder.mutationRate(7)),
                Arguments.of("crossoverRate must be a number in 0..1, got NaN", (Runnable) () -> builder.crossoverRate(Double.NaN)),
                Arguments.of("crossoverRate must be a number in 0..1, got -0.1", (Runnable) () -> builder.crossoverRate(-0.1)),
                Arguments.of("migrationRate must be a number in 0..1, got Infinity",
                        (Runnable) () -> builder.migrationRate(Double.POSITIVE_INFINITY)),
                // A variable is checked where it is made, and in a problem by its position.
                Arguments.of("bits must be in 1..32, got 0", (Runnable) () -> new Variable(0, 1, 0)),
                Arguments.of("bits must be in 1..32, got 33", (Runnable) () -> new Variable(0, 1, 33)),
                Arguments.of("lower must be a finite number, got NaN", (Runnable) () -> new Variable(Double.NaN, 1, 8)),
                Arguments.of("upper must be a finite number, got Infinity",
                        (Runnable) () -> new Variable(0, Double.POSITIVE_INFINITY, 8)),
                Arguments.of("lower must be a finite number, got -Infinity",
                        (Runnable) () -> Problem.of(3, Double.NEGATIVE_INFINITY, 1, 8)),
                Arguments.of("variables[2]: bits must be in 1..32, got 33", (Runnable) () -> Problem.of(
                        new double[] {0, 0, 0}, new double[] {1, 1, 1}, new int[] {8, 32, 33})),
                Arguments.of("variables[1]: upper must be a finite number, got NaN", (Runnable) () -> Problem.of(
                        new double[] {0, 0}, new double[] {1, Double.NaN}, new int[] {8, 8})),
                Arguments.of("lowerBounds, upperBounds and bits must have one entry per variable, got 2, 2 and 1",
                        (Runnable) () -> Problem.of(new double[2], new double[2], new int[1])),
                Arguments.of("the variables' bits add up to 2147483648, more than the 2147483647 bits a chromosome can hold",
                        (Runnable) () -> Problem.of(1 << 26, 0, 1, 32)),
                Arguments.of("executor and parallelism apply to a per-design objective; a batch objective evaluates its own batch",
                        (Runnable) () -> Optimizer.minimizingBatch(Runs.PROBLEM, d -> new double[d.count()]).parallelism(2).build()));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("badKitSettings")
    void aBadKitSettingIsRejectedWhenItIsMade(String message, Runnable setting) {
        assertEquals(message, assertThrows(IllegalArgumentException.class, setting::run).getMessage());
    }

    /** A rule that always holds, with the reason given. */
    record Completing(StopReason reason) implements StopRule {
        @Override
        public boolean holds(List<Generation> history, int batchSize, Goal goal) {
            return true;
        }
    }
}
