package com.zelkorant.plugin.optimization.miga.bench;

/**
 * The standard workload W of the benchmarks: Rastrigin in 10 variables on [-5.12, 5.12], 16
 * bits each, 10 islands of 50, 200 generations, crossover rate 1.0, mutation rate 0.01,
 * migration rate 0.1 every 5 generations, elite size 1, relative tournament size 0.5.
 */
final class W {
    static final int VARIABLES = 10;
    static final int BITS = 16;
    static final double LOWER = -5.12;
    static final double UPPER = 5.12;
    static final int ISLANDS = 10;
    static final int POPULATION = 50;
    static final int GENERATIONS = 200;
    static final double CROSSOVER_RATE = 1.0;
    static final double MUTATION_RATE = 0.01;
    static final double MIGRATION_RATE = 0.1;
    static final int MIGRATION_INTERVAL = 5;
    static final int ELITE = 1;
    static final double RELATIVE_TOURNAMENT_SIZE = 0.5;

    private W() {
    }

    static double rastrigin(double[] x) {
        double sum = 10 * x.length;
        for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
        return sum;
    }
}
