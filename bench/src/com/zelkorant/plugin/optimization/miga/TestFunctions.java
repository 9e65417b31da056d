package com.zelkorant.plugin.optimization.miga;

/** The benchmarks' workload function, to minimise; its minimum 0 lies at the origin. */
final class TestFunctions {
    private TestFunctions() {}

    /** Many regular local minima around the global one; usually on [-5.12, 5.12]. */
    static double rastrigin(double[] x) {
        double sum = 10.0 * x.length;
        for (double v : x) sum += v * v - 10.0 * Math.cos(2.0 * Math.PI * v);
        return sum;
    }
}
