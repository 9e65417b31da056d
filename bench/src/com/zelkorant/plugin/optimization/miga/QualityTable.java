package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;
import java.util.Locale;
import java.util.SplittableRandom;
import java.util.function.ToDoubleFunction;

/**
 * Median and range of the best value the optimiser finds over several seeds, beside pure
 * random search given the same number of evaluations, on 10-variable Rastrigin and
 * Rosenbrock. Usage: QualityTable [seeds] [generations].
 */
public final class QualityTable {
    private QualityTable() {}

    static final int VARIABLES = 10;
    static final int BITS = 16;
    static final int ISLANDS = 10;
    static final int POPULATION = 50;

    /** The best value the optimiser returns for one seed, and the evaluations it took. */
    static double[] optimise(ToDoubleFunction<double[]> f, double bound, long seed, int generations) {
        double[] lower = new double[VARIABLES];
        double[] upper = new double[VARIABLES];
        int[] bits = new int[VARIABLES];
        Arrays.fill(lower, -bound);
        Arrays.fill(upper, bound);
        Arrays.fill(bits, BITS);
        MIGA host = new MIGA(seed, f, VARIABLES, 0);
        double[] best = host.executeMIGA(VARIABLES, lower, upper, bits, POPULATION, ISLANDS, 1.0,
                1.0 / (VARIABLES * BITS), 0.1, 5, generations, 2, 0.1);
        return new double[] {f.applyAsDouble(best), host.evaluations()};
    }

    /** The best of `evaluations` uniform random designs on the same grid of 16-bit steps. */
    static double randomSearch(ToDoubleFunction<double[]> f, double bound, long seed, long evaluations) {
        SplittableRandom random = new SplittableRandom(seed ^ 0x5DEECE66DL);
        double step = 2.0 * bound / ((1 << BITS) - 1);
        double[] x = new double[VARIABLES];
        double best = Double.POSITIVE_INFINITY;
        for (long e = 0; e < evaluations; e++) {
            for (int i = 0; i < VARIABLES; i++) x[i] = -bound + random.nextInt(1 << BITS) * step;
            best = Math.min(best, f.applyAsDouble(x));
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
        record Problem(String name, ToDoubleFunction<double[]> f, double bound) {}
        Problem[] problems = {
            new Problem("rastrigin", TestFunctions::rastrigin, 5.12),
            new Problem("rosenbrock", TestFunctions::rosenbrock, 2.048),
        };
        System.out.printf(Locale.ROOT, "%d islands of %d, %d bits x %d variables, %d generations, seeds 1..%d%n",
                ISLANDS, POPULATION, BITS, VARIABLES, generations, seeds);
        for (Problem problem : problems) {
            double[] optimiser = new double[seeds];
            double[] random = new double[seeds];
            long evaluations = 0;
            for (int s = 0; s < seeds; s++) {
                double[] run = optimise(problem.f(), problem.bound(), s + 1, generations);
                optimiser[s] = run[0];
                evaluations = (long) run[1];
                random[s] = randomSearch(problem.f(), problem.bound(), s + 1, evaluations);
            }
            System.out.printf(Locale.ROOT, "%-10s optimiser: %s | random search (%d evaluations): %s%n",
                    problem.name(), summary(optimiser), evaluations, summary(random));
        }
    }
}
