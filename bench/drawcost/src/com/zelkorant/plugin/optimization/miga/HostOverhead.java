package com.zelkorant.plugin.optimization.miga;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * What the optimiser adds to the host calls of a run. In one JVM, interleaved, it times a run
 * of the standard workload through the library and the same host calls made by the floor
 * library (HostCallFloor) on the same kind of host with the same seed, and prints
 * overhead = run / floor for every round, then the median and the range.
 * Usage: HostOverhead [rounds] [generations].
 */
public final class HostOverhead {
    private HostOverhead() {}

    // W's problem and islands are those of DrawCost.
    static final int VARIABLES = DrawCost.VARIABLES;
    static final int POPULATION = DrawCost.POPULATION;
    static final int ISLANDS = DrawCost.ISLANDS;
    static final int WARM_UP_ROUNDS = 2;

    /** The standard workload: 10-variable Rastrigin on [-5.12, 5.12] in 16 bits a variable. */
    static double[] runWorkload(MIGA host, int generations) {
        double[] lower = new double[VARIABLES];
        double[] upper = new double[VARIABLES];
        int[] bits = new int[VARIABLES];
        Arrays.fill(lower, -5.12);
        Arrays.fill(upper, 5.12);
        Arrays.fill(bits, DrawCost.BITS);
        return host.executeMIGA(VARIABLES, lower, upper, bits, POPULATION, ISLANDS, 1.0, 0.01, 0.1, 5,
                generations, 1, 0.5);
    }

    /** Records how many draws come before, between and after the evaluations of a run. */
    static final class RecordingHost extends MIGA {
        final List<Integer> drawsBetween = new ArrayList<>();
        int drawsSinceEvaluation;
        long totalDraws;
        double[] firstDesigns;

        RecordingHost(long seed) {
            super(seed, VARIABLES);
        }

        @Override
        protected double randomNumber() {
            drawsSinceEvaluation++;
            totalDraws++;
            return super.randomNumber();
        }

        @Override
        protected double[] evaluateGeneration(double[] designs) {
            drawsBetween.add(drawsSinceEvaluation);
            drawsSinceEvaluation = 0;
            if (firstDesigns == null) firstDesigns = designs.clone();
            return super.evaluateGeneration(designs);
        }

        int[] sequence() {
            int[] gaps = new int[drawsBetween.size() + 1];
            for (int g = 0; g < drawsBetween.size(); g++) gaps[g] = drawsBetween.get(g);
            gaps[gaps.length - 1] = drawsSinceEvaluation;
            return gaps;
        }
    }

    static MIGA plainHost(long seed) {
        return new MIGA(seed, VARIABLES);
    }

    static long timeRun(long seed, int generations) {
        MIGA host = plainHost(seed);
        long start = System.nanoTime();
        double[] best = runWorkload(host, generations);
        long nanos = System.nanoTime() - start;
        if (best == null || best.length != VARIABLES) throw new IllegalStateException("run returned no design");
        return nanos;
    }

    static long timeFloor(long seed, int[] gaps, double[] designs) {
        MIGA host = plainHost(seed);
        long start = System.nanoTime();
        double sum = HostCallFloor.callHost(host, gaps, designs, POPULATION * ISLANDS);
        long nanos = System.nanoTime() - start;
        if (Double.isNaN(sum)) throw new IllegalStateException("floor failed");
        return nanos;
    }

    public static void main(String[] args) {
        int rounds = args.length > 0 ? Integer.parseInt(args[0]) : 7;
        int generations = args.length > 1 ? Integer.parseInt(args[1]) : 200;
        if (rounds < 1) throw new IllegalArgumentException("rounds must be at least 1");

        // The run's call sequence, and a check that the floor repeats it call for call.
        RecordingHost recorded = new RecordingHost(1);
        runWorkload(recorded, generations);
        int[] gaps = recorded.sequence();
        double[] designs = recorded.firstDesigns;
        RecordingHost replayed = new RecordingHost(1);
        HostCallFloor.callHost(replayed, gaps, designs, POPULATION * ISLANDS);
        if (!Arrays.equals(gaps, replayed.sequence()))
            throw new IllegalStateException("the floor's call sequence differs from the run's");
        System.out.printf(Locale.ROOT, "workload W, %d generations: %d draws, %d evaluation calls%n", generations,
                recorded.totalDraws, gaps.length - 1);

        double[] overheads = new double[rounds];
        long fastestRun = Long.MAX_VALUE;
        long fastestFloor = Long.MAX_VALUE;
        for (int round = -WARM_UP_ROUNDS; round < rounds; round++) {
            long seed = round + 100;
            // Alternate which side goes first, so that a drift of the machine falls on both.
            long run;
            long floor;
            if ((round & 1) == 0) {
                run = timeRun(seed, generations);
                floor = timeFloor(seed, gaps, designs);
            } else {
                floor = timeFloor(seed, gaps, designs);
                run = timeRun(seed, generations);
            }
            double overhead = (double) run / floor;
            System.out.printf(Locale.ROOT, "%s %d: run %.1f ms, floor %.1f ms, overhead = run / floor = %.4f%n",
                    round < 0 ? "warm-up" : "round", round < 0 ? round + WARM_UP_ROUNDS + 1 : round + 1,
                    run / 1e6, floor / 1e6, overhead);
            if (round >= 0) {
                overheads[round] = overhead;
                fastestRun = Math.min(fastestRun, run);
                fastestFloor = Math.min(fastestFloor, floor);
            }
        }
        Arrays.sort(overheads);
        double median = rounds % 2 == 1 ? overheads[rounds / 2]
                : (overheads[rounds / 2 - 1] + overheads[rounds / 2]) / 2;
        System.out.printf(Locale.ROOT, "overhead = run / floor: median %.4f, range %.4f .. %.4f over %d rounds%n",
                median, overheads[0], overheads[rounds - 1], rounds);
        // Other work on the machine only adds time: the fastest of each side is the least disturbed.
        System.out.printf(Locale.ROOT, "fastest run / fastest floor: %.4f%n", (double) fastestRun / fastestFloor);
    }
}
