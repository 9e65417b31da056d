package com.zelkorant.plugin.optimization.miga;

import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

/**
 * Throughput of concurrent runs in one JVM: each of T threads makes one untimed warm-up run,
 * waits for the others, then makes R timed runs of 10-variable Rastrigin (10 islands of 50,
 * 16 bits per variable) on its own host. Prints one line:
 * "threads T runs R draws D seconds S draws-per-second X", where S is the time from the common
 * start to the last thread's end. scripts/concurrency-bench runs it for several thread counts
 * and as separate processes. Usage: ConcurrencyBench threads runsPerThread generations [seeded].
 * With "seeded" the timed runs draw the seed's stream inside the library (executeMIGASeeded),
 * all of them the run of one seed; its draws, which the host cannot see, are counted once
 * beforehand by the same run on the upcall path, whose stream is the same (untimed), and
 * every seeded run must return that run's result.
 */
public final class ConcurrencyBench {
    private ConcurrencyBench() {}

    static long oneRun(long seed, int generations) {
        MIGA host = new MIGA(seed, DrawCost.VARIABLES);
        double[] best = DrawCost.run(host, generations);
        if (best == null || best.length != DrawCost.VARIABLES) throw new AssertionError("no result");
        return host.draws;
    }

    static void oneSeededRun(long seed, int generations, double[] expected) {
        double[] best = DrawCost.runSeeded(new MIGA(seed, DrawCost.VARIABLES), seed, generations);
        if (!java.util.Arrays.equals(best, expected)) throw new AssertionError("the seeded run gave another result");
    }

    public static void main(String[] args) throws Exception {
        int threads = Integer.parseInt(args[0]);
        int runs = Integer.parseInt(args[1]);
        int generations = Integer.parseInt(args[2]);
        boolean seeded = args.length > 3 && args[3].equals("seeded");
        // On the seeded entry every run is the run of one seed, whose draws the same run on the
        // upcall path counts once, untimed.
        final long seededSeed = 1000;
        MIGA counting = new MIGA(seededSeed, DrawCost.VARIABLES);
        final double[] seededResult = seeded ? DrawCost.run(counting, generations) : null;
        final long seededDraws = counting.draws;
        CyclicBarrier start = new CyclicBarrier(threads + 1);
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        List<Future<Long>> results = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            long seed = 1000L * (t + 1);
            results.add(pool.submit(() -> {
                if (seeded) {
                    oneSeededRun(seededSeed, generations, seededResult);
                    start.await();
                    for (int r = 0; r < runs; r++) oneSeededRun(seededSeed, generations, seededResult);
                    return seededDraws * runs;
                }
                oneRun(seed, generations);
                start.await();
                long draws = 0;
                for (int r = 0; r < runs; r++) draws += oneRun(seed + r + 1, generations);
                return draws;
            }));
        }
        start.await();
        long begin = System.nanoTime();
        long draws = 0;
        for (Future<Long> f : results) draws += f.get();
        double seconds = (System.nanoTime() - begin) / 1e9;
        pool.shutdown();
        System.out.printf(Locale.ROOT, "threads %d runs %d draws %d seconds %.3f draws-per-second %.0f%n",
                threads, runs, draws, seconds, draws / seconds);
    }
}
