package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Result;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicReference;

/**
 * The kit's island threads, in one JVM and interleaved, on W (Rastrigin as a per-design
 * objective):
 * <ul>
 * <li>one run at a time: islandThreads(1), the run before island threads, beside
 * islandThreads(n) for each n given; every run must give the same best value;</li>
 * <li>eight runs at once (eight threads of this JVM, each making {@code runs} runs one after
 * another): all with islandThreads(1) beside all with the default, the total runs per second of
 * each and their ratio.</li>
 * </ul>
 * Twenty runs warm the JVM up first and are not counted.
 *
 * Usage: IslandThreads [rounds=7] [concurrent runs per thread=4] [island threads...=2 4 8]
 */
public final class IslandThreads {
    private IslandThreads() {
    }

    private static final int CONCURRENT = 8;

    private static Optimizer w(int islandThreads) {
        Optimizer.Builder builder = KitW.workload(W::rastrigin, 1);
        if (islandThreads > 0) builder.islandThreads(islandThreads);
        return builder.build();
    }

    private static double millis(Optimizer optimizer, double[] best) {
        long start = System.nanoTime();
        Result result = optimizer.run();
        double ms = (System.nanoTime() - start) / 1e6;
        if (best[0] != best[0]) best[0] = result.bestValue();
        else if (Double.compare(best[0], result.bestValue()) != 0)
            throw new IllegalStateException("best value " + result.bestValue() + ", expected " + best[0]);
        return ms;
    }

    /** Runs per second of CONCURRENT threads, each making runs runs of optimizer. */
    private static double concurrentRate(Optimizer optimizer, int runs) throws InterruptedException {
        CountDownLatch start = new CountDownLatch(1);
        AtomicReference<Throwable> failure = new AtomicReference<>();
        List<Thread> threads = new ArrayList<>();
        for (int t = 0; t < CONCURRENT; t++) {
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                    for (int r = 0; r < runs; r++) optimizer.run();
                } catch (Throwable e) {
                    failure.compareAndSet(null, e);
                }
            });
            thread.start();
            threads.add(thread);
        }
        long begin = System.nanoTime();
        start.countDown();
        for (Thread thread : threads) thread.join();
        if (failure.get() != null) throw new IllegalStateException("a concurrent run failed", failure.get());
        return CONCURRENT * runs / ((System.nanoTime() - begin) / 1e9);
    }

    private static String summary(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return String.format(Locale.ROOT, "median %8.2f, range %8.2f .. %8.2f", sorted[sorted.length / 2], sorted[0],
                sorted[sorted.length - 1]);
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return sorted[sorted.length / 2];
    }

    public static void main(String[] args) throws InterruptedException {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 7;
        int concurrentRuns = args.length > 1 ? Integer.parseInt(args[1]) : 4;
        int[] counts = args.length > 2 ? Arrays.stream(args, 2, args.length).mapToInt(Integer::parseInt).toArray()
                : new int[] {2, 4, 8};
        System.out.printf(Locale.ROOT, "machine: %d processors; %s %s%n", Runtime.getRuntime().availableProcessors(),
                System.getProperty("java.vm.name"), System.getProperty("java.version"));

        int columns = counts.length + 1;  // column 0: islandThreads(1)
        Optimizer[] optimizers = new Optimizer[columns];
        optimizers[0] = w(1);
        for (int c = 1; c < columns; c++) optimizers[c] = w(counts[c - 1]);
        double[] best = {Double.NaN};
        for (int i = 0; i < 20; i++) millis(optimizers[i % columns], best);

        double[][] times = new double[columns][rounds];
        for (int r = 0; r < rounds; r++)
            for (int k = 0; k < columns; k++) {
                int c = (k + r) % columns;
                times[c][r] = millis(optimizers[c], best);
            }
        System.out.printf(Locale.ROOT, "W through the kit, one run at a time, %d rounds (ms):%n", rounds);
        for (int c = 0; c < columns; c++)
            System.out.printf(Locale.ROOT, "  islandThreads(%d)  %s  ratio to islandThreads(1) %.3f%n",
                    c == 0 ? 1 : counts[c - 1], summary(times[c]), median(times[c]) / median(times[0]));

        Optimizer serial = w(1);
        Optimizer byDefault = w(0);
        concurrentRate(byDefault, 1);
        int concurrentRounds = Math.max(3, rounds / 2);
        double[] serialRates = new double[concurrentRounds];
        double[] defaultRates = new double[concurrentRounds];
        for (int r = 0; r < concurrentRounds; r++) {
            if (r % 2 == 0) {
                serialRates[r] = concurrentRate(serial, concurrentRuns);
                defaultRates[r] = concurrentRate(byDefault, concurrentRuns);
            } else {
                defaultRates[r] = concurrentRate(byDefault, concurrentRuns);
                serialRates[r] = concurrentRate(serial, concurrentRuns);
            }
        }
        System.out.printf(Locale.ROOT, "%d runs at once, %d each, %d rounds (runs per second):%n", CONCURRENT,
                concurrentRuns, concurrentRounds);
        System.out.printf(Locale.ROOT, "  islandThreads(1)  %s%n", summary(serialRates));
        System.out.printf(Locale.ROOT, "  default           %s  ratio to islandThreads(1) %.3f%n", summary(defaultRates),
                median(defaultRates) / median(serialRates));
    }
}
