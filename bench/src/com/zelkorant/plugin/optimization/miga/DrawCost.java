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

    static final class CountingHost extends MIGA {
        long draws;

        CountingHost(long seed) {
            super(seed, TestFunctions::rastrigin, HostOverhead.VARIABLES, 0);
        }

        @Override
        protected double randomNumber() {
            draws++;
            return super.randomNumber();
        }
    }

    /** One run of 10-variable Rastrigin in the shape of HostOverhead's workload; returns the result. */
    static double[] run(CountingHost host, int generations) {
        int n = HostOverhead.VARIABLES;
        double[] lower = new double[n];
        double[] upper = new double[n];
        int[] bits = new int[n];
        Arrays.fill(lower, -5.12);
        Arrays.fill(upper, 5.12);
        Arrays.fill(bits, HostOverhead.BITS);
        return host.executeMIGA(n, lower, upper, bits, HostOverhead.POPULATION, HostOverhead.ISLANDS, 1.0,
                1.0 / (n * HostOverhead.BITS), 0.1, 5, generations, 2, 0.1);
    }

    public static void main(String[] args) {
        int generations = args.length > 0 ? Integer.parseInt(args[0]) : 100;
        int repeats = args.length > 1 ? Integer.parseInt(args[1]) : 5;
        double[] ratios = new double[repeats];
        for (int r = 0; r < repeats; r++) {
            CountingHost host = new CountingHost(r + 1);
            long start = System.nanoTime();
            run(host, generations);
            long runNanos = System.nanoTime() - start;

            CountingHost baseline = new CountingHost(r + 1);
            long draws = host.draws;
            double sink = 0;
            start = System.nanoTime();
            for (long d = 0; d < draws; d++) sink += baseline.randomNumber();
            long loopNanos = System.nanoTime() - start;

            ratios[r] = (double) runNanos / loopNanos;
            System.out.printf(Locale.ROOT,
                    "run %d: %d draws, %d evaluations, %.1f ns per draw; Java loop %.1f ns per draw; ratio %.1f%s%n",
                    r + 1, draws, host.evaluations(), (double) runNanos / draws, (double) loopNanos / draws,
                    ratios[r], sink < 0 ? "!" : "");
        }
        Arrays.sort(ratios);
        System.out.printf(Locale.ROOT, "median ratio of a run's time to the bare draws: %.1f%n", ratios[repeats / 2]);
    }
}
