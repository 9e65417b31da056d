package com.zelkorant.plugin.optimization.miga;

/** Standard test functions to minimise, each with its minimum 0. */
public final class TestFunctions {
    private TestFunctions() {}

    /** Many regular local minima around the global one at the origin; usually on [-5.12, 5.12]. */
    public static double rastrigin(double[] x) {
        double sum = 10.0 * x.length;
        for (double v : x) sum += v * v - 10.0 * Math.cos(2.0 * Math.PI * v);
        return sum;
    }

    /** A long curved valley to the minimum at (1, ..., 1); usually on [-2.048, 2.048]. */
    public static double rosenbrock(double[] x) {
        double sum = 0.0;
        for (int i = 0; i + 1 < x.length; i++) {
            double a = x[i + 1] - x[i] * x[i];
            double b = 1.0 - x[i];
            sum += 100.0 * a * a + b * b;
        }
        return sum;
    }

    /** The sum of squares; usually on [-5.12, 5.12]. */
    public static double sphere(double[] x) {
        double sum = 0.0;
        for (double v : x) sum += v * v;
        return sum;
    }
}
