package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.SplittableRandom;
import java.util.function.ToDoubleFunction;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The whole algorithm searches: on 10-variable test functions it ends far below the best of
 * pure random search given the same number of evaluations. The margin is wide (over seeds the
 * optimiser's worst is still many times better than random search's best), so the test does not
 * flake; an operator that stopped working (no selection pressure, no variation, a broken
 * decode) leaves the optimiser near random search and fails it.
 */
class SearchQualityTest {

    private static final int VARIABLES = 10;
    private static final int BITS = 16;

    /** A lean host: a seeded stream and an objective to minimise, nothing recorded. */
    static final class MinimisingHost extends MIGA {
        private final SplittableRandom random;
        private final ToDoubleFunction<double[]> objective;
        long evaluations;

        MinimisingHost(long seed, ToDoubleFunction<double[]> objective) {
            this.random = new SplittableRandom(seed);
            this.objective = objective;
        }

        public double randomNumber() {
            return random.nextDouble();
        }

        public double[] evaluateGeneration(double[] designs) {
            double[] fitness = new double[designs.length / VARIABLES];
            for (int i = 0; i < fitness.length; i++) {
                fitness[i] = -objective.applyAsDouble(Arrays.copyOfRange(designs, i * VARIABLES, (i + 1) * VARIABLES));
            }
            evaluations += fitness.length;
            return fitness;
        }
    }

    static double rastrigin(double[] x) {
        return -RecordingHost.negativeRastrigin(x);
    }

    static double rosenbrock(double[] x) {
        double sum = 0.0;
        for (int i = 0; i + 1 < x.length; i++) {
            double a = x[i + 1] - x[i] * x[i];
            double b = 1.0 - x[i];
            sum += 100.0 * a * a + b * b;
        }
        return sum;
    }

    static Stream<Arguments> problems() {
        return Stream.of(
                Arguments.of("rastrigin", (ToDoubleFunction<double[]>) SearchQualityTest::rastrigin, 5.12),
                Arguments.of("rosenbrock", (ToDoubleFunction<double[]>) SearchQualityTest::rosenbrock, 2.048));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("problems")
    void endsFarBelowRandomSearchWithTheSameEvaluations(String name, ToDoubleFunction<double[]> f, double bound) {
        double[] lower = new double[VARIABLES];
        double[] upper = new double[VARIABLES];
        int[] bits = new int[VARIABLES];
        Arrays.fill(lower, -bound);
        Arrays.fill(upper, bound);
        Arrays.fill(bits, BITS);
        MinimisingHost host = new MinimisingHost(11, f);
        double[] best = host.executeMIGA(VARIABLES, lower, upper, bits, 30, 10, 1.0, 1.0 / (VARIABLES * BITS),
                0.1, 5, 100, 2, 0.1);
        double optimised = f.applyAsDouble(best);

        SplittableRandom random = new SplittableRandom(12);
        double randomBest = Double.POSITIVE_INFINITY;
        double[] x = new double[VARIABLES];
        for (long e = 0; e < host.evaluations; e++) {
            for (int i = 0; i < VARIABLES; i++) x[i] = -bound + 2 * bound * random.nextDouble();
            randomBest = Math.min(randomBest, f.applyAsDouble(x));
        }

        assertTrue(optimised * 4 < randomBest,
                name + ": optimiser " + optimised + " vs random search " + randomBest + " over " + host.evaluations
                        + " evaluations");
    }
}
