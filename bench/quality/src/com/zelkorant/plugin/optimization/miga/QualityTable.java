package com.zelkorant.plugin.optimization.miga;

import com.zelkorant.plugin.optimization.miga.cli.TestFunction;
import java.util.Arrays;
import java.util.Locale;
import java.util.SplittableRandom;

/**
 * Median and range of the best value the optimiser finds over several seeds, beside pure
 * random search given the same number of evaluations, on 10-variable Rastrigin and
 * Rosenbrock. Usage: QualityTable [seeds] [generations].
 */
public final class QualityTable {
    private QualityTable() {}

    static final int VARIABLES = 10;
    static final int BITS = 16;

    /** The best value the optimiser finds for one seed with the kit's default settings. */
    static Result optimise(TestFunction f, long seed, int generations) {
        Problem problem = Problem.of(VARIABLES, f.lower(), f.upper(), BITS);
        return Optimizer.minimizing(problem, f::value).generations(generations).seed(seed).run();
    }

    /** The best of `evaluations` uniform random designs on the same grid of 16-bit steps. */
    static double randomSearch(TestFunction f, long seed, long evaluations) {
        SplittableRandom random = new SplittableRandom(seed ^ 0x5DEECE66DL);
        double step = (f.upper() - f.lower()) / ((1 << BITS) - 1);
        double[] x = new double[VARIABLES];
        double best = Double.POSITIVE_INFINITY;
        for (long e = 0; e < evaluations; e++) {
            for (int i = 0; i < VARIABLES; i++) x[i] = f.lower() + random.nextInt(1 << BITS) * step;
            best = Math.min(best, f.value(x));
        }
        return best;
    }

    static String summary(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        double median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        return String.format(Locale.ROOT, "median %.4g, range %.4g .. %.4g", median, sorted[0], sorted[n - 1]);
    }

    public static void main(String[] args) {
        int seeds = args.length > 0 ? Integer.parseInt(args[0]) : 7;
        int generations = args.length > 1 ? Integer.parseInt(args[1]) : 200;
        System.out.printf(Locale.ROOT, "10 islands of 50, %d bits x %d variables, %d generations, seeds 1..%d%n",
                BITS, VARIABLES, generations, seeds);
        for (TestFunction f : new TestFunction[] {TestFunction.RASTRIGIN, TestFunction.ROSENBROCK}) {
            double[] optimiser = new double[seeds];
            double[] random = new double[seeds];
            long evaluations = 0;
            for (int s = 0; s < seeds; s++) {
                Result run = optimise(f, s + 1, generations);
                optimiser[s] = run.bestValue();
                evaluations = run.evaluations();
                random[s] = randomSearch(f, s + 1, evaluations);
            }
            System.out.printf(Locale.ROOT, "%-10s optimiser: %s | random search (%d evaluations): %s%n",
                    f.label(), summary(optimiser), evaluations, summary(random));
        }
    }
}
