package com.zelkorant.plugin.optimization.miga;

import com.zelkorant.plugin.optimization.miga.cli.TestFunction;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Single-stage and staged runs side by side, in one process, on the command line's eight test
 * functions with its default settings (10 islands of 50, 16 bits a variable): for each
 * schedule and function the median best value and the runs within 1e-3 of the optimum, and
 * the totals. Every run's objective calls are counted and must equal the budget.
 *
 * <pre>
 * StagedQuality quality SCHEDULES DIMENSIONS EVALUATIONS FIRST_SEED LAST_SEED [THREADS] [FUNCTIONS]
 *     SCHEDULES: percentages per stage, schedules split by ';', e.g. "100;70,15,15"; a trailing
 *     "+" extends the first stage while the best is still falling fast ("72,28+"); "default"
 *     is the kit's default strategy, which runs short runs in one stage
 * StagedQuality cost ROUNDS
 *     W (Rastrigin, 10 variables x 16 bits, 10 islands of 50, 200 generations) in one stage and
 *     in the default stages, interleaved in this process: the time of each, and the ratio
 * StagedQuality smoke
 *     one seed, 10-D, 20,000 evaluations, both strategies: exits 1 unless every run spent
 *     exactly its budget
 * </pre>
 */
public final class StagedQuality {
    private StagedQuality() {}

    static final int BITS = 16;
    static final int ISLANDS = 10;
    static final int POPULATION = 50;
    static final double HIT = 1e-3;

    /** A strategy of the comparison: its label and how it sets up the builder. */
    record Strategy(String label, ZoomSchedule schedule) {
        Optimizer.Builder apply(Optimizer.Builder builder) {
            return schedule == null ? builder.zooming() : builder.zooming(schedule);
        }

        static Strategy parse(String text) {
            if (text.equals("default")) return new Strategy("default", null);
            boolean extending = text.endsWith("+");
            String[] parts = (extending ? text.substring(0, text.length() - 1) : text).split(",");
            double[] fractions = new double[parts.length];
            for (int i = 0; i < parts.length; i++) fractions[i] = Double.parseDouble(parts[i].trim()) / 100.0;
            ZoomSchedule schedule = ZoomSchedule.of(fractions);
            return new Strategy(text, extending ? schedule.extendingFirstStage() : schedule);
        }
    }

    /** The best value of one run, after checking that it spent its budget exactly. */
    static double run(TestFunction f, int dimensions, long evaluations, long seed, Strategy strategy) {
        AtomicLong calls = new AtomicLong();
        Problem problem = Problem.of(dimensions, f.lower(), f.upper(), BITS);
        Optimizer.Builder builder = Optimizer.minimizing(problem, x -> {
            calls.incrementAndGet();
            return f.value(x);
        }).islands(ISLANDS).populationSize(POPULATION).generations((int) (evaluations / (ISLANDS * POPULATION))).seed(seed);
        Result result = strategy.apply(builder).run();
        if (calls.get() != evaluations || result.evaluations() != evaluations)
            throw new IllegalStateException(f.label() + " seed " + seed + " " + strategy.label() + ": " + calls.get()
                    + " objective calls and " + result.evaluations() + " evaluations, not " + evaluations);
        return result.bestValue();
    }

    static void quality(List<Strategy> strategies, int dimensions, long evaluations, int firstSeed, int lastSeed,
            int threads, TestFunction[] functions) throws Exception {
        int seeds = lastSeed - firstSeed + 1;
        ExecutorService pool = Executors.newFixedThreadPool(threads);
        // [strategy][function][seed]
        List<List<List<Future<Double>>>> futures = new ArrayList<>();
        for (Strategy s : strategies) {
            List<List<Future<Double>>> perFunction = new ArrayList<>();
            for (TestFunction f : functions) {
                List<Future<Double>> perSeed = new ArrayList<>();
                for (int seed = firstSeed; seed <= lastSeed; seed++) {
                    long runSeed = seed;
                    perSeed.add(pool.submit(() -> run(f, dimensions, evaluations, runSeed, s)));
                }
                perFunction.add(perSeed);
            }
            futures.add(perFunction);
        }
        System.out.printf(Locale.ROOT, "%d-D, %,d evaluations, seeds %d-%d; median best (runs within %.0e)%n",
                dimensions, evaluations, firstSeed, lastSeed, HIT);
        StringBuilder header = new StringBuilder(String.format(Locale.ROOT, "%-10s", "function"));
        for (Strategy s : strategies) header.append(String.format(Locale.ROOT, " | %-18s", s.label()));
        System.out.println(header);
        int[] totals = new int[strategies.size()];
        for (int fi = 0; fi < functions.length; fi++) {
            StringBuilder line = new StringBuilder(String.format(Locale.ROOT, "%-10s", functions[fi].label()));
            for (int si = 0; si < strategies.size(); si++) {
                double[] best = new double[seeds];
                for (int k = 0; k < seeds; k++) best[k] = futures.get(si).get(fi).get(k).get();
                int hits = 0;
                for (double v : best) if (v - functions[fi].optimumValue() <= HIT) hits++;
                totals[si] += hits;
                line.append(String.format(Locale.ROOT, " | %-9.3g (%2d/%2d)", median(best), hits, seeds));
            }
            System.out.println(line);
        }
        StringBuilder total = new StringBuilder(String.format(Locale.ROOT, "%-10s", "total"));
        for (int t : totals) total.append(String.format(Locale.ROOT, " | %-18s", t + "/" + seeds * functions.length));
        System.out.println(total);
        System.out.println("every run spent exactly " + evaluations + " evaluations");
        pool.shutdown();
    }

    static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }

    /** Rastrigin of W, with no work of its own beside the formula. */
    static double rastrigin(double[] x) {
        double sum = 10.0 * x.length;
        for (double v : x) sum += v * v - 10.0 * Math.cos(2.0 * Math.PI * v);
        return sum;
    }

    /** Nanoseconds of one W run, and of them those spent in the objective: {run, objective}. */
    static long[] timeW(boolean staged, long seed) {
        long[] inObjective = {0};
        DesignObjective timed = x -> {
            long t = System.nanoTime();
            double v = rastrigin(x);
            inObjective[0] += System.nanoTime() - t;
            return v;
        };
        Optimizer.Builder builder = Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), timed)
                .islands(10).populationSize(50).generations(200).crossoverRate(1.0).mutationRate(0.01)
                .migrationRate(0.1).migrationInterval(5).eliteSize(1).relativeTournamentSize(0.5).seed(seed);
        if (staged) builder.zooming();
        else builder.singleStage();
        long start = System.nanoTime();
        Result result = builder.run();
        long nanos = System.nanoTime() - start;
        if (result.stages().size() != (staged ? ZoomSchedule.DEFAULT.stages() : 1)) throw new IllegalStateException("unexpected stages " + result.stages());
        return new long[] {nanos, inObjective[0]};
    }

    static void cost(int rounds) {
        for (int warm = 0; warm < 3; warm++) {
            timeW(false, warm);
            timeW(true, warm);
        }
        double[] ratios = new double[rounds];
        double[] asideRatios = new double[rounds];
        long bestSingle = Long.MAX_VALUE;
        long bestStaged = Long.MAX_VALUE;
        for (int r = 0; r < rounds; r++) {
            boolean stagedFirst = r % 2 == 1;
            long[] a = timeW(stagedFirst, r + 1);
            long[] b = timeW(!stagedFirst, r + 1);
            long[] single = stagedFirst ? b : a;
            long[] staged = stagedFirst ? a : b;
            bestSingle = Math.min(bestSingle, single[0]);
            bestStaged = Math.min(bestStaged, staged[0]);
            ratios[r] = (double) staged[0] / single[0];
            asideRatios[r] = (double) (staged[0] - staged[1]) / (single[0] - single[1]);
            System.out.printf(Locale.ROOT, "round %2d: single %.1f ms (objective %.1f), staged %.1f ms (objective %.1f),"
                    + " staged/single %.3f, objective aside %.3f%n", r + 1, single[0] / 1e6, single[1] / 1e6,
                    staged[0] / 1e6, staged[1] / 1e6, ratios[r], asideRatios[r]);
        }
        double[] sorted = ratios.clone();
        Arrays.sort(sorted);
        double[] asideSorted = asideRatios.clone();
        Arrays.sort(asideSorted);
        System.out.printf(Locale.ROOT, "staged/single: median %.3f (%.3f .. %.3f); fastest staged / fastest single %.3f%n",
                median(ratios), sorted[0], sorted[rounds - 1], (double) bestStaged / bestSingle);
        System.out.printf(Locale.ROOT, "objective time aside: median %.3f (%.3f .. %.3f)%n", median(asideRatios),
                asideSorted[0], asideSorted[rounds - 1]);
    }

    public static void main(String[] args) throws Exception {
        switch (args.length == 0 ? "" : args[0]) {
            case "quality" -> {
                List<Strategy> strategies = new ArrayList<>();
                for (String s : args[1].split(";")) strategies.add(Strategy.parse(s.trim()));
                int threads = args.length > 6 ? Integer.parseInt(args[6]) : 6;
                TestFunction[] functions = args.length > 7
                        ? Arrays.stream(args[7].split(",")).map(QualityTable::function).toArray(TestFunction[]::new)
                        : TestFunction.values();
                quality(strategies, Integer.parseInt(args[2]), Long.parseLong(args[3]), Integer.parseInt(args[4]),
                        Integer.parseInt(args[5]), threads, functions);
            }
            case "cost" -> cost(args.length > 1 ? Integer.parseInt(args[1]) : 15);
            case "smoke" -> quality(List.of(Strategy.parse("100"), Strategy.parse("default")), 10, 20_000, 1, 1, 2,
                    TestFunction.values());
            default -> {
                System.err.println("usage: StagedQuality quality SCHEDULES DIMENSIONS EVALUATIONS FIRST_SEED LAST_SEED"
                        + " [THREADS] [FUNCTIONS] | cost [ROUNDS] | smoke");
                System.exit(2);
            }
        }
    }
}
