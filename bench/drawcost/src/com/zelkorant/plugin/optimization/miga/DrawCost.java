package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;
import java.util.Locale;

/**
 * What one run costs per host draw: the draws and evaluations a run makes (counts), and the
 * run's time per draw as a multiple of a plain Java loop making the same number of
 * randomNumber() calls on the same host (a ratio, so a noisy machine moves both sides).
 * Usage: DrawCost [generations] [repeats].
 */
public final class DrawCost {
    private DrawCost() {}

    static final int VARIABLES = 10;
    static final int BITS = 16;
    static final int ISLANDS = 10;
    static final int POPULATION = 50;

    static double[] filled(double value) {
        double[] values = new double[VARIABLES];
        Arrays.fill(values, value);
        return values;
    }

    static int[] bits() {
        int[] bits = new int[VARIABLES];
        Arrays.fill(bits, BITS);
        return bits;
    }

    /** One run of 10-variable Rastrigin, 10 islands of 50; returns the result. */
    static double[] run(MIGA host, int generations) {
        return host.executeMIGA(VARIABLES, filled(-5.12), filled(5.12), bits(), POPULATION, ISLANDS, 1.0, 1.0 / (VARIABLES * BITS), 0.1, 5,
                generations, 2, 0.1);
    }

    /** The same run with the seed's stream drawn in the library: the host counts no draws. */
    static double[] runSeeded(MIGA host, long seed, int generations) {
        return host.executeMIGASeeded(seed, null, VARIABLES, filled(-5.12), filled(5.12), bits(), POPULATION, ISLANDS, 1.0,
                1.0 / (VARIABLES * BITS), 0.1, 5, generations, 2, 0.1);
    }

    public static void main(String[] args) {
        int generations = args.length > 0 ? Integer.parseInt(args[0]) : 100;
        int repeats = args.length > 1 ? Integer.parseInt(args[1]) : 5;
        double[] ratios = new double[repeats];
        for (int r = 0; r < repeats; r++) {
            MIGA host = new MIGA(r + 1, VARIABLES);
            long start = System.nanoTime();
            run(host, generations);
            long runNanos = System.nanoTime() - start;

            MIGA baseline = new MIGA(r + 1, VARIABLES);
            long draws = host.draws;
            double sink = 0;
            start = System.nanoTime();
            for (long d = 0; d < draws; d++) sink += baseline.randomNumber();
            long loopNanos = System.nanoTime() - start;

            ratios[r] = (double) runNanos / loopNanos;
            System.out.printf(Locale.ROOT,
                    "run %d: %d draws, %d evaluations, %.1f ns per draw; Java loop %.1f ns per draw; ratio %.1f%s%n",
                    r + 1, draws, host.evaluations, (double) runNanos / draws, (double) loopNanos / draws,
                    ratios[r], sink < 0 ? "!" : "");
        }
        Arrays.sort(ratios);
        System.out.printf(Locale.ROOT, "median ratio of a run's time to the bare draws: %.1f%n", ratios[repeats / 2]);
    }
}
