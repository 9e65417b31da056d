package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;

/** Small problems and objectives shared by the kit's tests, and a way to compare runs. */
final class Runs {
    private Runs() {
    }

    /** Four variables on an uneven grid, so that no two designs share a value by symmetry. */
    static final Problem PROBLEM = Problem.of(4, -3.0, 2.0, 12);

    /** A shifted sphere with unequal weights: distinct designs give distinct values. */
    static double shiftedSphere(double[] x) {
        double sum = 0;
        for (int i = 0; i < x.length; i++) {
            double d = x[i] - 0.37 * (i + 1);
            sum += (i + 1.5) * d * d;
        }
        return sum;
    }

    /** A small run with migration every 3 generations: 4 islands of 20, 15 generations. */
    static Optimizer.Builder small(DesignObjective objective) {
        return small(Optimizer.minimizing(PROBLEM, objective));
    }

    /** The settings of the small run on any builder. */
    static Optimizer.Builder small(Optimizer.Builder builder) {
        return builder.islands(4).populationSize(20).generations(15).migrationInterval(3).migrationRate(0.2);
    }

    /** Everything a run produced except its times, written so that equal text means equal bits. */
    static String fingerprint(Result result) {
        StringBuilder text = new StringBuilder();
        text.append(result.stopReason()).append(' ').append(result.generations()).append(' ')
                .append(result.evaluations()).append(' ').append(result.bestValue()).append(' ')
                .append(Arrays.toString(result.bestDesign())).append('\n');
        for (Generation g : result.history()) {
            text.append(g.number()).append(' ').append(g.evaluations()).append(' ').append(g.batchBest()).append(' ')
                    .append(g.bestSoFar()).append(' ').append(Arrays.toString(g.bestDesign())).append(' ')
                    .append(Arrays.toString(g.islandBests())).append('\n');
        }
        return text.toString();
    }
}
