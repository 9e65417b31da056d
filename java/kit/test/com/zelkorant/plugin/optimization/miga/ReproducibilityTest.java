package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.ForkJoinTask;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.UnaryOperator;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Seeds, parallel evaluation and concurrent runs all give the runs that a seed defines. */
class ReproducibilityTest {
    private static final ExecutorService USER_POOL = Executors.newFixedThreadPool(3, runnable -> {
        Thread thread = new Thread(runnable);
        thread.setDaemon(true);
        return thread;
    });

    private static String sequential(long seed) {
        return Runs.fingerprint(Runs.small(Runs::shiftedSphere).seed(seed).run());
    }

    @Test
    void aSeedReproducesARunAndAnotherSeedDoesNot() {
        Optimizer optimizer = Runs.small(Runs::shiftedSphere).seed(7).build();
        String first = Runs.fingerprint(optimizer.run());
        assertEquals(first, Runs.fingerprint(optimizer.run()));
        assertEquals(first, sequential(7));
        assertNotEquals(first, sequential(8));
    }

    static Stream<Arguments> parallelSettings() {
        return Stream.of(
                Arguments.of("1 worker", (UnaryOperator<Optimizer.Builder>) b -> b.parallelism(1)),
                Arguments.of("2 own workers", (UnaryOperator<Optimizer.Builder>) b -> b.parallelism(2)),
                Arguments.of("8 own workers", (UnaryOperator<Optimizer.Builder>) b -> b.parallelism(8)),
                Arguments.of("8 tasks on a 3-thread pool", (UnaryOperator<Optimizer.Builder>) b -> b.executor(USER_POOL).parallelism(8)),
                Arguments.of("common pool", (UnaryOperator<Optimizer.Builder>) Optimizer.Builder::parallel));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("parallelSettings")
    void parallelEvaluationEqualsSequentialBitForBit(String name, UnaryOperator<Optimizer.Builder> parallel) {
        // Designs that take unequal times finish out of order; the values still land in place.
        DesignObjective uneven = x -> {
            long spin = (long) (Math.abs(x[1]) * 5000);
            double sink = 0;
            for (long i = 0; i < spin; i++) sink += Math.sqrt(i);
            return Runs.shiftedSphere(x) + 0 * sink;
        };
        String expected = Runs.fingerprint(Runs.small(uneven).seed(3).run());
        assertEquals(expected, Runs.fingerprint(parallel.apply(Runs.small(uneven).seed(3)).run()));
    }

    /** A thread dump tells the run's own evaluation threads apart: one name each, by index. */
    @Test
    void theRunsOwnEvaluationThreadsAreNamedByIndex() {
        java.util.Set<String> names = java.util.concurrent.ConcurrentHashMap.newKeySet();
        String caller = Thread.currentThread().getName();
        // Each of the first four designs waits until four are under way: one on every thread.
        java.util.concurrent.CountDownLatch four = new java.util.concurrent.CountDownLatch(4);
        DesignObjective meeting = x -> {
            names.add(Thread.currentThread().getName());
            four.countDown();
            try {
                four.await(10, java.util.concurrent.TimeUnit.SECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            return Runs.shiftedSphere(x);
        };
        Runs.small(meeting).generations(1).parallelism(4).run();
        assertEquals(java.util.Set.of(caller, "ozv-miga-evaluation-1", "ozv-miga-evaluation-2", "ozv-miga-evaluation-3"),
                names);
    }

    @Test
    void withAnExecutorEveryDesignIsEvaluatedThereEvenOneAtATime() {
        Thread caller = Thread.currentThread();
        AtomicInteger onCaller = new AtomicInteger();
        DesignObjective watched = x -> {
            if (Thread.currentThread() == caller) onCaller.incrementAndGet();
            return Runs.shiftedSphere(x);
        };
        for (int parallelism : new int[] {1, 3}) {
            assertEquals(sequential(3), Runs.fingerprint(
                    Runs.small(watched).seed(3).executor(USER_POOL).parallelism(parallelism).run()), "parallelism " + parallelism);
        }
        assertEquals(0, onCaller.get(), "designs evaluated on the calling thread");
    }

    @Test
    void concurrentRunsOnEightThreadsEqualTheSameRunsOneAfterAnother() throws Exception {
        List<String> expected = new ArrayList<>();
        for (long seed = 1; seed <= 8; seed++) expected.add(sequential(seed));
        ExecutorService threads = Executors.newFixedThreadPool(8);
        try {
            List<Future<String>> runs = new ArrayList<>();
            for (long seed = 1; seed <= 8; seed++) {
                long s = seed;
                runs.add(threads.submit(() -> sequential(s)));
            }
            for (int i = 0; i < 8; i++) assertEquals(expected.get(i), runs.get(i).get(), "seed " + (i + 1));
        } finally {
            threads.shutdownNow();
        }
    }

    @Test
    void runsOnTheCommonPoolStartedFromMoreCommonPoolTasksThanItHasThreadsAllFinish() throws Exception {
        // Each run's caller is a worker of the pool that its own evaluation tasks queue on.
        int count = ForkJoinPool.getCommonPoolParallelism() + 2;
        List<ForkJoinTask<String>> runs = new ArrayList<>();
        for (long seed = 1; seed <= count; seed++) {
            long s = seed;
            runs.add(ForkJoinPool.commonPool()
                    .submit(() -> Runs.fingerprint(Runs.small(Runs::shiftedSphere).seed(s).parallel().run())));
        }
        for (int i = 0; i < count; i++) assertEquals(sequential(i + 1), runs.get(i).get(), "seed " + (i + 1));
    }

    /** The kit cuts an elite above half the population as the library does, draw for draw. */
    @Test
    void anEliteAboveHalfThePopulationRunsAsHalfThePopulation() {
        Optimizer cut = Runs.small(Runs::shiftedSphere).seed(5).eliteSize(1000).build();
        assertEquals(cut.populationSize / 2, cut.eliteSize);
        assertEquals(Runs.fingerprint(Runs.small(Runs::shiftedSphere).seed(5).eliteSize(cut.populationSize / 2).run()),
                Runs.fingerprint(cut.run()));
    }

    @Test
    void theKitsBestIsTheLibrarysBestWhenValuesAreDistinct() {
        Run run = Runs.small(Runs::shiftedSphere).seed(11).build().execute();
        assertEquals(StopReason.COMPLETED, run.result().stopReason());
        assertArrayEquals(run.libraryBest, run.result().bestDesign());
    }

    @Test
    void maximisingTheNegatedObjectiveIsTheSameRun() {
        Result minimised = Runs.small(Runs::shiftedSphere).seed(5).run();
        Result maximised = Runs.small(Optimizer.maximizing(Runs.PROBLEM, x -> -Runs.shiftedSphere(x))).seed(5).run();
        assertArrayEquals(minimised.bestDesign(), maximised.bestDesign());
        assertEquals(minimised.bestValue(), -maximised.bestValue());
        for (int g = 0; g < minimised.generations(); g++) {
            assertEquals(minimised.history().get(g).batchBest(), -maximised.history().get(g).batchBest());
        }
    }

    @Test
    void writingIntoTheDesignsChangesNothing() {
        DesignObjective vandal = x -> {
            double value = Runs.shiftedSphere(x);
            java.util.Arrays.fill(x, 99.0);
            return value;
        };
        BatchObjective batchVandal = designs -> {
            double[] values = new double[designs.count()];
            for (int i = 0; i < values.length; i++) {
                double[] copy = designs.copy(i);
                values[i] = Runs.shiftedSphere(copy);
                copy[0] = 99.0;
            }
            return values;
        };
        String expected = sequential(4);
        assertEquals(expected, Runs.fingerprint(Runs.small(vandal).seed(4).run()));
        assertEquals(expected, Runs.fingerprint(Runs.small(vandal).seed(4).parallelism(4).run()));
        assertEquals(expected, Runs.fingerprint(Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, batchVandal)).seed(4).run()));
    }
}
