package com.zelkorant.plugin.optimization.miga;

import static com.zelkorant.plugin.optimization.miga.Checks.assertSameCalls;
import static com.zelkorant.plugin.optimization.miga.Checks.design;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/** Properties of whole runs: no state between calls, no state between threads, the best design kept. */
class RunContractTest {

    private static RunArgs rastrigin() {
        return RunArgs.of(-5.12, 5.12, 10, 10, 10).population(20).islands(3).elite(3).migration(0.1, 5)
                .generations(25).tournament(0.2).crossover(0.9).mutation(0.02).label("archive of 3");
    }

    @Test
    void initializeHasNoEffectBeforeOrAfterRunsAndRunsRepeatExactly() {
        MIGA bare = new MIGA();
        for (int i = 0; i < 3; i++) {
            bare.initialize();
        }
        RunArgs args = rastrigin().generations(6);
        RecordingHost first = new RecordingHost(RecordingHost.seeded(77),
                RecordingHost.perDesign(3, RecordingHost::negativeRastrigin));
        for (int i = 0; i < 3; i++) {
            first.initialize();
        }
        assertEquals(0, first.log().size(), "initialize makes no callback");
        double[] firstResult = args.runOn(first);
        int calls = first.log().size();
        first.initialize();
        first.initialize();
        assertEquals(calls, first.log().size(), "initialize makes no callback");

        RecordingHost second = new RecordingHost(RecordingHost.seeded(77),
                RecordingHost.perDesign(3, RecordingHost::negativeRastrigin));
        second.initialize();
        double[] secondResult = args.runOn(second);
        second.initialize();

        assertArrayEquals(firstResult, secondResult);
        assertSameCalls(first, second);
    }

    static Stream<RunArgs> longRuns() {
        return Stream.of(
                rastrigin(),
                rastrigin().elite(0).label("no archive"),
                rastrigin().islands(1).population(31).elite(1).generations(40).label("one island, archive of 1"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("longRuns")
    void aLongRunReturnsTheBestDesignTheHostEverScored(RunArgs args) {
        RecordingHost host = new RecordingHost(RecordingHost.seeded(args.toString().hashCode()),
                RecordingHost.perDesign(3, RecordingHost::negativeRastrigin));

        double[] result = args.runOn(host);

        assertEquals(args.generationCount, host.batchCount());
        double fitness = RecordingHost.negativeRastrigin(result);
        double bestEver = Double.NEGATIVE_INFINITY;
        double bestForResult = Double.NEGATIVE_INFINITY;
        int count = args.designCount();
        for (RecordingHost.Call batch : host.batches()) {
            for (int k = 0; k < count; k++) {
                bestEver = Math.max(bestEver, batch.fitness[k]);
                if (Arrays.equals(design(batch.designs, k, 3), result)) {
                    bestForResult = Math.max(bestForResult, batch.fitness[k]);
                }
            }
        }
        assertEquals(fitness, bestForResult, "the result was sent and scored as recomputed");
        assertEquals(bestEver, fitness, "no design was ever scored higher");
        for (double first : host.batches().get(0).fitness) {
            assertTrue(fitness >= first, "at least as good as every design of the first generation");
        }
    }

    private record Outcome(RecordingHost host, double[] result, long start, long end) {
    }

    @Test
    void twoThreadsRunningDifferentCallsAtOnceGetTheSequentialResults() throws Exception {
        RunArgs a = RunArgs.of(-5.12, 5.12, 12, 12, 12, 12).population(40).islands(4).elite(2).migration(0.1, 5)
                .generations(40).tournament(0.1);
        RunArgs b = RunArgs.of(-2.0, 3.0, 8, 8, 8, 8, 8, 8).population(30).islands(3).elite(3).migration(0.2, 3)
                .generations(50).tournament(0.15).crossover(0.6).mutation(0.05);
        Supplier<RecordingHost> hostA = () -> new RecordingHost(RecordingHost.seeded(101),
                RecordingHost.perDesign(4, RecordingHost::negativeRastrigin));
        Supplier<RecordingHost> hostB = () -> new RecordingHost(RecordingHost.seeded(202),
                RecordingHost.perDesign(6, RecordingHost::negativeSphere));

        RecordingHost sequentialA = hostA.get();
        double[] resultA = a.runOn(sequentialA);
        RecordingHost sequentialB = hostB.get();
        double[] resultB = b.runOn(sequentialB);

        ExecutorService pool = Executors.newFixedThreadPool(2);
        try {
            for (int round = 0; round < 3; round++) {
                CyclicBarrier start = new CyclicBarrier(2);
                Future<Outcome> fa = pool.submit(() -> run(a, hostA.get(), start));
                Future<Outcome> fb = pool.submit(() -> run(b, hostB.get(), start));
                Outcome oa = fa.get(120, TimeUnit.SECONDS);
                Outcome ob = fb.get(120, TimeUnit.SECONDS);
                assertTrue(oa.start < ob.end && ob.start < oa.end, "the two calls overlapped in time");
                assertArrayEquals(resultA, oa.result, "round " + round + ", call a");
                assertArrayEquals(resultB, ob.result, "round " + round + ", call b");
                assertSameCalls(sequentialA, oa.host);
                assertSameCalls(sequentialB, ob.host);
            }
        } finally {
            pool.shutdownNow();
        }
    }

    private static Outcome run(RunArgs args, RecordingHost host, CyclicBarrier start) throws Exception {
        start.await(30, TimeUnit.SECONDS);
        long begin = System.nanoTime();
        double[] result = args.runOn(host);
        return new Outcome(host, result, begin, System.nanoTime());
    }
}
