package com.zelkorant.plugin.optimization.miga;

import java.util.SplittableRandom;
import java.util.function.ToDoubleFunction;

/**
 * The benchmarks' host for the native optimiser: it supplies the random numbers from a seeded
 * generator and evaluates every generation's designs with a test function, reporting progress
 * as it goes. The optimiser maximises, so the host hands back the negated function value.
 * Unlike the kit's host it can be extended, so that a benchmark can count and record the
 * library's calls; the benchmarks that use it run without the kit on their class path.
 */
public class MIGA {
    static {
        System.loadLibrary("ozv-miga");
    }

    public native void initialize();

    public native double[] executeMIGA(int variableCount, double[] lowerBounds, double[] upperBounds,
            int[] bitsPerVariable, int populationSize, int islandCount, double crossoverRate,
            double mutationRate, double migrationRate, int migrationInterval, int generationCount,
            int eliteSize, double relativeTournamentSize);

    private final SplittableRandom random;
    private final ToDoubleFunction<double[]> objective;
    private final int variableCount;
    private final int progressEvery;
    private int generation;
    private long evaluations;
    private double bestValue = Double.POSITIVE_INFINITY;

    public MIGA(long seed, ToDoubleFunction<double[]> objective, int variableCount, int progressEvery) {
        this.random = new SplittableRandom(seed);
        this.objective = objective;
        this.variableCount = variableCount;
        this.progressEvery = progressEvery;
    }

    /** Called by the optimiser for every random number it needs; values lie in [0, 1). */
    protected double randomNumber() {
        return random.nextDouble();
    }

    /** Called once per generation with the designs of all islands, one after the other. */
    protected double[] evaluateGeneration(double[] designs) {
        int count = variableCount == 0 ? 0 : designs.length / variableCount;
        double[] fitness = new double[count];
        double[] design = new double[variableCount];
        double generationBest = Double.POSITIVE_INFINITY;
        for (int i = 0; i < count; i++) {
            System.arraycopy(designs, i * variableCount, design, 0, variableCount);
            double value = objective.applyAsDouble(design);
            fitness[i] = -value;
            generationBest = Math.min(generationBest, value);
        }
        generation++;
        evaluations += count;
        bestValue = Math.min(bestValue, generationBest);
        if (progressEvery > 0 && generation % progressEvery == 0) {
            System.out.printf("generation %5d  evaluations %8d  generation best %.6g  best so far %.6g%n",
                    generation, evaluations, generationBest, bestValue);
        }
        return fitness;
    }

    public long evaluations() {
        return evaluations;
    }
}
