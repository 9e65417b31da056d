package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.IntFunction;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Stop rules, cancellation and interrupts: each ends the run at the generation it should, and
 * the result is that of the same run cut at that generation.
 */
class StopTest {
    private static final Result FULL = Runs.small(Runs::shiftedSphere).seed(21).generations(40).run();

    private static Optimizer.Builder sameRun() {
        return Runs.small(Runs::shiftedSphere).seed(21).generations(40);
    }

    /** The full run's first generation for which {@code stops} holds. */
    private static int firstWhere(IntFunction<Boolean> stops) {
        for (int g = 1; g <= FULL.generations(); g++) if (stops.apply(g)) return g;
        throw new AssertionError("the full run never meets the rule");
    }

    private static double bestAt(int generation) {
        return FULL.history().get(generation - 1).bestSoFar();
    }

    static Stream<Arguments> rules() {
        double target = bestAt(9);
        int steadyGenerations = 3;
        double tolerance = 1e-3;
        return Stream.of(
                // 80 designs per generation: 7 generations fit into 599, 8 do not.
                Arguments.of(Limits.byEvaluations(599), StopReason.EVALUATION_LIMIT, 7),
                Arguments.of(Limits.byEvaluations(640), StopReason.EVALUATION_LIMIT, 8),
                Arguments.of(Limits.byEvaluations(1), StopReason.EVALUATION_LIMIT, 1),
                Arguments.of(Limits.byTarget(target), StopReason.TARGET_REACHED, firstWhere(g -> bestAt(g) <= target)),
                Arguments.of(Limits.bySteadyFitness(steadyGenerations, tolerance), StopReason.STEADY_FITNESS,
                        firstWhere(g -> g > steadyGenerations && bestAt(g - steadyGenerations) - bestAt(g) <= tolerance)));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("rules")
    void aRuleStopsAtItsGenerationWithTheBestSoFar(StopRule rule, StopReason reason, int generation) {
        Result result = sameRun().limit(rule).run();
        assertEquals(reason, result.stopReason());
        assertEquals(rule.name(), result.stopRule());
        assertTrue(result.stoppedEarly());
        assertEquals(generation, result.generations());
        assertEquals(80L * generation, result.evaluations());
        assertEquals(FULL.history().subList(0, generation).toString().replaceAll("elapsed=[^,]*", ""),
                result.history().toString().replaceAll("elapsed=[^,]*", ""));
        Generation last = FULL.history().get(generation - 1);
        assertEquals(last.bestSoFar(), result.bestValue());
        assertArrayEquals(last.bestDesign(), result.bestDesign());
    }

    @Test
    void theFirstRuleThatHoldsGivesTheReasonAndARuleHoldingAtTheEndChangesNothing() {
        Result both = sameRun().limit(Limits.byEvaluations(10_000)).limit(Limits.byEvaluations(400)).run();
        assertEquals(StopReason.EVALUATION_LIMIT, both.stopReason());
        assertEquals(5, both.generations());
        Result first = sameRun().limit(Limits.byTarget(bestAt(1))).limit(Limits.byEvaluations(1)).run();
        assertEquals(StopReason.TARGET_REACHED, first.stopReason());
        // 40 generations of 80 designs: the budget of 3200 is met only by the last generation.
        Result atTheEnd = sameRun().limit(Limits.byEvaluations(3200)).run();
        assertEquals(StopReason.COMPLETED, atTheEnd.stopReason());
        assertEquals(Runs.fingerprint(FULL), Runs.fingerprint(atTheEnd));
    }

    @Test
    void aTimeLimitStopsAtTheFirstGenerationThatEndsPastIt() {
        DesignObjective slow = x -> {
            long until = System.nanoTime() + 100_000;
            while (System.nanoTime() < until) Thread.onSpinWait();
            return Runs.shiftedSphere(x);
        };
        // 80 designs of 0.1 ms: at least 8 ms per generation, so 40 generations take 320 ms or more.
        Duration budget = Duration.ofMillis(30);
        Result result = Runs.small(slow).seed(21).generations(40).limit(Limits.byTime(budget)).run();
        assertEquals(StopReason.TIME_LIMIT, result.stopReason());
        assertEquals("byTime(PT0.03S)", result.stopRule());
        List<Generation> history = result.history();
        assertTrue(history.get(history.size() - 1).elapsed().compareTo(budget) >= 0);
        if (history.size() > 1) assertTrue(history.get(history.size() - 2).elapsed().compareTo(budget) < 0);
        assertEquals(FULL.history().get(history.size() - 1).bestSoFar(), result.bestValue());
    }

    static Stream<Arguments> evaluationModes() {
        return Stream.of(Arguments.of(1), Arguments.of(4));
    }

    /**
     * Another thread stops the run while generation 4 is being evaluated: the run ends with the
     * three generations that were complete, and the next run in the JVM is a normal one.
     */
    @ParameterizedTest(name = "parallelism {0}")
    @MethodSource("evaluationModes")
    void aStopSignalFromAnotherThreadEndsTheRunWithinTheGeneration(int parallelism) throws Exception {
        StopSignal signal = new StopSignal();
        CountDownLatch inGenerationFour = new CountDownLatch(1);
        int[] generation = {0};
        DesignObjective waiting = x -> {
            if (generation[0] == 3) {
                inGenerationFour.countDown();
                while (!signal.isStopped()) Thread.onSpinWait();
            }
            return Runs.shiftedSphere(x);
        };
        Thread stopper = new Thread(() -> {
            try {
                inGenerationFour.await();
                signal.stop();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        });
        stopper.start();
        Result result = Runs.small(waiting).seed(21).generations(40).parallelism(parallelism).stopSignal(signal)
                .listener(g -> generation[0] = g.number()).run();
        stopper.join();
        assertEquals(StopReason.CANCELLED, result.stopReason());
        assertEquals(3, result.generations());
        assertEquals(bestAt(3), result.bestValue());
        assertEquals(Runs.fingerprint(FULL), Runs.fingerprint(sameRun().run()));
    }

    @Test
    void aSignalStoppedByAListenerEndsTheRunAfterThatGenerationAndAStoppedSignalEvaluatesNothing() {
        StopSignal signal = new StopSignal();
        Result result = sameRun().stopSignal(signal).listener(g -> {
            if (g.number() == 5) signal.stop();
        }).run();
        assertEquals(StopReason.CANCELLED, result.stopReason());
        assertEquals(5, result.generations());
        assertArrayEquals(FULL.history().get(4).bestDesign(), result.bestDesign());

        int[] calls = {0};
        Result none = Runs.small(x -> ++calls[0]).stopSignal(signal).run();
        assertEquals(0, calls[0]);
        assertEquals(0, none.generations());
        assertEquals(null, none.bestDesign());
    }

    /**
     * A batch objective that sees the run's stop signal in generation 5, itself or through
     * {@link Designs#isStopping()}, and ends its batch there, by returning it unfinished or by
     * throwing: either way the run is cancelled after generation 4, the unfinished batch
     * dropped. Thrown in a run that does not know that signal, the same exception fails the run.
     */
    @ParameterizedTest(name = "ends the batch by {0}")
    @MethodSource("batchEndings")
    void aBatchObjectiveThatSeesTheStopSignalEndsItsBatchAndTheRunDropsIt(String how, boolean throwing,
            boolean askingDesigns) {
        StopSignal signal = new StopSignal();
        int[] batches = {0};
        BatchObjective stopping = designs -> {
            double[] values = new double[designs.count()];
            for (int i = 0; i < values.length; i++) {
                if (++batches[0] > 4 * designs.count()) signal.stop();
                if (askingDesigns ? designs.isStopping() : signal.isStopped()) {
                    if (throwing) throw new java.util.concurrent.CancellationException("stopped");
                    return values;
                }
                values[i] = Runs.shiftedSphere(designs.copy(i));
            }
            return values;
        };
        Result result = sameBatchRun(stopping).stopSignal(signal).run();
        assertEquals(StopReason.CANCELLED, result.stopReason());
        assertEquals(4, result.generations());
        assertEquals(FULL.history().subList(0, 4).toString().replaceAll("elapsed=[^,)]*", ""),
                result.history().toString().replaceAll("elapsed=[^,)]*", ""));
        if (throwing && !askingDesigns) {
            OptimizationException failed = org.junit.jupiter.api.Assertions.assertThrows(OptimizationException.class,
                    () -> sameBatchRun(stopping).run());
            assertTrue(failed.getCause() instanceof java.util.concurrent.CancellationException);
        }
    }

    static Stream<Arguments> batchEndings() {
        return Stream.of(Arguments.of("returning", false, false), Arguments.of("throwing", true, false),
                Arguments.of("returning, told by isStopping", false, true),
                Arguments.of("throwing, told by isStopping", true, true));
    }

    private static Optimizer.Builder sameBatchRun(BatchObjective objective) {
        return Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, objective)).seed(21).generations(40);
    }

    /**
     * A batch objective that holds one design of the generation it waits in until the run's
     * time budget of 200 ms has passed. Asking {@link Designs#isStopping()} meanwhile, in
     * generation 2, it hears of the time limit and ends its batch, by returning it unfinished or
     * by throwing: the run ends {@code TIME_LIMIT} with generation 1 alone, on the seed's stream
     * and on a stream of the caller's. In generation 1 it is never told (a time limit keeps one
     * generation), and an objective that never asks keeps the generation that ends past the
     * budget.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("timeLimitedBatches")
    void aBatchObjectiveThatAsksHearsOfATimeLimitAndTheRunDropsItsBatch(String name, int waitIn, boolean asks,
            boolean throwing, boolean seedStream) {
        Duration budget = Duration.ofMillis(200);
        long start = System.nanoTime();
        int[] batches = {0};
        int[] toldIn = {0};
        BatchObjective waiting = designs -> {
            batches[0]++;
            double[] values = new double[designs.count()];
            for (int i = 0; i < values.length; i++) {
                if (batches[0] == waitIn && i == 10) {
                    // Past the budget by the test's clock, which started before the run's.
                    long until = start + budget.toNanos() + 100_000_000L;
                    long giveUp = start + 10_000_000_000L;
                    while (System.nanoTime() < (asks && waitIn == 2 ? giveUp : until)) {
                        if (asks && designs.isStopping()) {
                            toldIn[0] = batches[0];
                            if (throwing) throw new java.util.concurrent.CancellationException("the run is ending");
                            return values;
                        }
                        Thread.onSpinWait();
                    }
                }
                values[i] = Runs.shiftedSphere(designs.copy(i));
            }
            return values;
        };
        Optimizer.Builder run = sameBatchRun(waiting).limit(Limits.byTime(budget));
        if (!seedStream) run.random(new SplitMix64(21)::nextDouble);
        Result result = run.run();
        assertEquals(StopReason.TIME_LIMIT, result.stopReason());
        assertEquals("byTime(PT0.2S)", result.stopRule());
        int kept = asks && waitIn == 2 ? 1 : waitIn;
        assertEquals(asks && waitIn == 2 ? 2 : 0, toldIn[0], "the generation in which the objective was told");
        assertEquals(kept, batches[0] - (toldIn[0] > 0 ? 1 : 0));
        assertEquals(kept, result.generations());
        assertEquals(80L * kept, result.evaluations());
        assertEquals(FULL.history().subList(0, kept).toString().replaceAll("elapsed=[^,)]*", ""),
                result.history().toString().replaceAll("elapsed=[^,)]*", ""));
        assertEquals(bestAt(kept), result.bestValue());
        assertArrayEquals(FULL.history().get(kept - 1).bestDesign(), result.bestDesign());
        Duration lastKept = result.history().get(kept - 1).elapsed();
        assertEquals(toldIn[0] == 0, lastKept.compareTo(budget) >= 0, "the last generation kept ended at " + lastKept);
    }

    static Stream<Arguments> timeLimitedBatches() {
        return Stream.of(
                Arguments.of("asks in generation 2, returns, seed's stream", 2, true, false, true),
                Arguments.of("asks in generation 2, throws, seed's stream", 2, true, true, true),
                Arguments.of("asks in generation 2, returns, caller's stream", 2, true, false, false),
                Arguments.of("asks in generation 2, throws, caller's stream", 2, true, true, false),
                Arguments.of("asks in generation 1: not told, the generation kept", 1, true, false, true),
                Arguments.of("never asks: the generation past the budget kept", 2, false, false, true));
    }

    /**
     * Interrupting the calling thread while generation 4 is being evaluated, on the calling
     * thread and one worker. The objective computes (it does not wait interruptibly), as most do.
     */
    @Test
    void interruptingTheCallingThreadStopsTheRunAndKeepsTheInterruptStatus() throws Exception {
        CountDownLatch inGenerationFour = new CountDownLatch(1);
        java.util.concurrent.atomic.AtomicBoolean release = new java.util.concurrent.atomic.AtomicBoolean();
        int[] generation = {0};
        DesignObjective waiting = x -> {
            if (generation[0] == 3) {
                inGenerationFour.countDown();
                while (!release.get()) Thread.onSpinWait();
            }
            return Runs.shiftedSphere(x);
        };
        AtomicReference<Result> result = new AtomicReference<>();
        AtomicReference<Boolean> stillInterrupted = new AtomicReference<>();
        Thread runner = new Thread(() -> {
            result.set(Runs.small(waiting).seed(21).generations(40).parallelism(2)
                    .listener(g -> generation[0] = g.number()).run());
            stillInterrupted.set(Thread.currentThread().isInterrupted());
        });
        runner.start();
        inGenerationFour.await();
        runner.interrupt();
        // The workers stop taking designs; the ones that wait are let go so the batch can end.
        release.set(true);
        runner.join();
        assertEquals(StopReason.INTERRUPTED, result.get().stopReason());
        assertEquals(3, result.get().generations());
        assertTrue(stillInterrupted.get());

        // On the calling thread of a sequential run, the interrupt is noticed before the next design.
        Thread.currentThread().interrupt();
        try {
            Result interrupted = sameRun().run();
            assertEquals(StopReason.INTERRUPTED, interrupted.stopReason());
            assertEquals(0, interrupted.generations());
        } finally {
            assertTrue(Thread.interrupted());
        }
        assertFalse(sameRun().run().stoppedEarly());
    }

    /** A rule of the user's own: stops after a given generation. */
    record AfterGeneration(int last) implements StopRule {
        @Override
        public boolean holds(List<Generation> history, int batchSize, Goal goal) {
            return history.get(history.size() - 1).number() >= last;
        }
    }

    @Test
    void aUsersOwnRuleStopsTheRunAndTheResultNamesIt() {
        Result own = sameRun().limit(new AfterGeneration(6)).run();
        assertEquals(StopReason.RULE, own.stopReason());
        assertEquals("AfterGeneration", own.stopRule());
        assertEquals(6, own.generations());
        assertEquals(bestAt(6), own.bestValue());

        StopRule named = new StopRule() {
            @Override
            public boolean holds(List<Generation> history, int batchSize, Goal goal) {
                return history.size() == 2;
            }

            @Override
            public StopReason reason() {
                return StopReason.TARGET_REACHED;
            }

            @Override
            public String name() {
                return "good enough";
            }
        };
        Result second = sameRun().limit((history, batchSize, goal) -> false).limit(named).run();
        assertEquals(StopReason.TARGET_REACHED, second.stopReason());
        assertEquals("good enough", second.stopRule());
        assertEquals(2, second.generations());

        Result lambda = sameRun().limit((history, batchSize, goal) -> history.size() == 3).run();
        assertEquals(StopReason.RULE, lambda.stopReason());
        assertEquals("unnamed stop rule", lambda.stopRule());
        assertEquals(null, FULL.stopRule());
    }

    @Test
    void aRuleThatThrowsFailsTheRun() {
        RuntimeException thrown = new ArithmeticException("rule");
        OptimizationException failing = org.junit.jupiter.api.Assertions.assertThrows(OptimizationException.class,
                () -> sameRun().limit((history, batchSize, goal) -> {
                    if (history.size() == 4) throw thrown;
                    return false;
                }).run());
        assertEquals("a stop rule failed in generation 4", failing.getMessage());
        assertEquals(thrown, failing.getCause());
    }

    @Test
    void anOptimizerWhoseSignalStoppedARunRunsInFullOnceTheSignalIsReset() {
        StopSignal signal = new StopSignal();
        boolean[] stopAtFive = {true};
        Optimizer optimizer = sameRun().stopSignal(signal).listener(g -> {
            if (stopAtFive[0] && g.number() == 5) signal.stop();
        }).build();
        assertEquals(5, optimizer.run().generations());
        assertEquals(0, optimizer.run().generations(), "a stopped signal stays stopped");
        stopAtFive[0] = false;
        signal.reset();
        assertFalse(signal.isStopped());
        assertEquals(Runs.fingerprint(FULL), Runs.fingerprint(optimizer.run()));
    }

    @Test
    void runAsyncGivesTheRunsResultOrItsFailure() throws Exception {
        assertEquals(Runs.fingerprint(FULL), Runs.fingerprint(sameRun().runAsync().get()));
        RuntimeException thrown = new ArithmeticException("bad design");
        java.util.concurrent.ExecutionException failed = org.junit.jupiter.api.Assertions.assertThrows(
                java.util.concurrent.ExecutionException.class, () -> Runs.small(x -> {
                    throw thrown;
                }).runAsync().get());
        assertTrue(failed.getCause() instanceof OptimizationException, failed.toString());
        assertEquals(thrown, failed.getCause().getCause());
    }

    /** Cancelling the future while generation 4 is evaluated ends the run with the three before it. */
    @Test
    void cancellingRunAsyncsFutureStopsTheRun() throws Exception {
        CountDownLatch inGenerationFour = new CountDownLatch(1);
        java.util.concurrent.atomic.AtomicBoolean cancelled = new java.util.concurrent.atomic.AtomicBoolean();
        List<Integer> generations = new java.util.concurrent.CopyOnWriteArrayList<>();
        java.util.concurrent.atomic.AtomicInteger evaluations = new java.util.concurrent.atomic.AtomicInteger();
        DesignObjective waiting = x -> {
            evaluations.incrementAndGet();
            if (generations.size() == 3) {
                inGenerationFour.countDown();
                while (!cancelled.get()) Thread.onSpinWait();
            }
            return Runs.shiftedSphere(x);
        };
        java.util.concurrent.ExecutorService runner = java.util.concurrent.Executors.newSingleThreadExecutor();
        try {
            java.util.concurrent.CompletableFuture<Result> future = Runs.small(waiting).seed(21).generations(40)
                    .listener(g -> generations.add(g.number())).build().runAsync(runner);
            inGenerationFour.await();
            assertTrue(future.cancel(true));
            cancelled.set(true);
            runner.shutdown();
            assertTrue(runner.awaitTermination(60, java.util.concurrent.TimeUnit.SECONDS), "the run went on");
            assertTrue(future.isCancelled());
            assertEquals(List.of(1, 2, 3), generations);
            assertEquals(3 * 80 + 1, evaluations.get(), "designs evaluated after the cancel");
        } finally {
            runner.shutdownNow();
        }
    }

    /**
     * Stopping a started run while generation 4 is evaluated keeps the three before it: the
     * handle's future completes normally, CANCELLED, with their best. Cancelling one caller's
     * future beforehand stopped nothing.
     */
    @Test
    void stoppingAStartedRunKeepsTheResultOfTheGenerationsThatRan() throws Exception {
        CountDownLatch inGenerationFour = new CountDownLatch(1);
        List<Integer> generations = new java.util.concurrent.CopyOnWriteArrayList<>();
        java.util.concurrent.atomic.AtomicBoolean stopped = new java.util.concurrent.atomic.AtomicBoolean();
        DesignObjective waiting = x -> {
            if (generations.size() == 3) {
                inGenerationFour.countDown();
                while (!stopped.get()) Thread.onSpinWait();
            }
            return Runs.shiftedSphere(x);
        };
        RunHandle handle = Runs.small(waiting).seed(21).generations(40).listener(g -> generations.add(g.number()))
                .start();
        assertTrue(handle.result().cancel(true));
        inGenerationFour.await();
        assertFalse(handle.isDone());
        handle.stop();
        stopped.set(true);
        Result result = handle.result().get(60, java.util.concurrent.TimeUnit.SECONDS);
        assertEquals(StopReason.CANCELLED, result.stopReason());
        assertEquals(List.of(1, 2, 3), generations);
        assertEquals(3, result.generations());
        assertEquals(result.history().get(2).bestSoFar(), result.bestValue());
        assertEquals(Runs.fingerprint(Runs.small(Runs::shiftedSphere).seed(21).generations(3).run()).lines().skip(1)
                .toList(), Runs.fingerprint(result).lines().skip(1).toList(), "the three generations of the same run");
    }
}
