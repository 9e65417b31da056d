package com.zelkorant.plugin.optimization.miga;

import com.zelkorant.plugin.optimization.miga.cli.TestFunction;
import java.util.Arrays;
import java.util.Locale;
import java.util.SplittableRandom;

/**
 * The best value the optimiser finds over several seeds on each of the command line's test
 * functions, in one stage with the kit's default settings under two mutation rates: one flipped bit per
 * chromosome (1 / L, the default before) and two (2 / L, the default now), beside pure random
 * search given the same number of evaluations. For each it prints the median and range of the
 * best values and how many seeds came within 1e-3 of the optimum.
 * Usage: QualityTable [seeds] [generations] [dimensions] [functions, comma-separated; default all].
 */
public final class QualityTable {
    private QualityTable() {}

    static final int BITS = 16;
    /** A seed whose best value is within this of the function's optimum counts as a hit. */
    static final double HIT = 1e-3;

    /** One run for one seed with the kit's default settings but the mutation rate. */
    static Result optimise(TestFunction f, int dimensions, long seed, int generations, double bitsFlipped) {
        Problem problem = Problem.of(dimensions, f.lower(), f.upper(), BITS);
        return Optimizer.minimizing(problem, f::value).generations(generations).seed(seed)
                .mutationRate(bitsFlipped / problem.chromosomeLength()).singleStage().run();
    }

    /** The best of `evaluations` uniform random designs on the same grid of 16-bit steps. */
    static double randomSearch(TestFunction f, int dimensions, long seed, long evaluations) {
        SplittableRandom random = new SplittableRandom(seed ^ 0x5DEECE66DL);
        double step = (f.upper() - f.lower()) / ((1 << BITS) - 1);
        double[] x = new double[dimensions];
        double best = Double.POSITIVE_INFINITY;
        for (long e = 0; e < evaluations; e++) {
            for (int i = 0; i < dimensions; i++) x[i] = f.lower() + random.nextInt(1 << BITS) * step;
            best = Math.min(best, f.value(x));
        }
        return best;
    }

    static TestFunction function(String label) {
        TestFunction f = TestFunction.byLabel(label);
        if (f == null) throw new IllegalArgumentException("no test function is called " + label);
        return f;
    }

    static int hits(TestFunction f, double[] values) {
        int hits = 0;
        for (double v : values) if (v - f.optimumValue() <= HIT) hits++;
        return hits;
    }

    static String summary(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        return String.format(Locale.ROOT, "median %.4g (%.3g .. %.3g)", median, sorted[0], sorted[n - 1]);
    }

    public static void main(String[] args) {
        int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 10;
        int generations = args.length > 1 ? Integer.parseInt(args[1]) : 200;
        int dimensions = args.length > 2 ? Integer.parseInt(args[2]) : 10;
        TestFunction[] functions = args.length > 3
                ? Arrays.stream(args[3].split(",")).map(QualityTable::function).toArray(TestFunction[]::new)
                : TestFunction.values();
        double[] rates = {1, 2};
        System.out.printf(Locale.ROOT, "10 islands of 50, %d bits x %d variables, %d generations, seeds 1..%d;"
                + " hits: seeds within %.0e of the optimum%n", BITS, dimensions, generations, seeds, HIT);
        System.out.printf(Locale.ROOT, "%-10s | %-46s | %-46s | %s%n", "function", "mutation 1/L (before)",
                "mutation 2/L (default)", "random search");
        int[] totals = new int[rates.length];
        for (TestFunction f : functions) {
            StringBuilder line = new StringBuilder(String.format(Locale.ROOT, "%-10s", f.label()));
            long evaluations = 0;
            for (int r = 0; r < rates.length; r++) {
                double[] best = new double[seeds];
                for (int s = 0; s < seeds; s++) {
                    Result run = optimise(f, dimensions, s + 1, generations, rates[r]);
                    best[s] = run.bestValue();
                    evaluations = run.evaluations();
                }
                int hits = hits(f, best);
                totals[r] += hits;
                line.append(String.format(Locale.ROOT, " | %-38s %2d hits", summary(best), hits));
            }
            double[] random = new double[seeds];
            for (int s = 0; s < seeds; s++) random[s] = randomSearch(f, dimensions, s + 1, evaluations);
            line.append(" | ").append(summary(random));
            System.out.println(line);
        }
        int runs = seeds * functions.length;
        System.out.printf(Locale.ROOT, "hits over all %d runs: %d with 1/L, %d with 2/L%n", runs, totals[0], totals[1]);
    }
}
