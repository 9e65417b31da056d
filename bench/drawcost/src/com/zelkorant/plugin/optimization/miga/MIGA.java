package com.zelkorant.plugin.optimization.miga;

import java.util.SplittableRandom;

/**
 * A counting host for the native optimiser: it answers the library's random draws from a
 * seeded stream and counts them, and evaluates every generation with 10-variable Rastrigin
 * (negated, since the library maximises). The kit's host cannot count its draws, so this
 * benchmark brings its own and runs without the kit on its class path.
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

    /** The library's own draws of the seed's SplitMix64 stream, SplittableRandom's stream too; no stop flag. */
    public native double[] executeMIGASeeded(long seed, java.nio.ByteBuffer stopFlag, int variableCount,
            double[] lowerBounds, double[] upperBounds, int[] bitsPerVariable, int populationSize, int islandCount,
            double crossoverRate, double mutationRate, double migrationRate, int migrationInterval,
            int generationCount, int eliteSize, double relativeTournamentSize);

    private final SplittableRandom random;
    private final int variableCount;
    long draws;
    long evaluations;

    public MIGA(long seed, int variableCount) {
        this.random = new SplittableRandom(seed);
        this.variableCount = variableCount;
    }

    /** Called by the library for every random number it needs; counts the draw. */
    protected double randomNumber() {
        draws++;
        return random.nextDouble();
    }

    /** Called by the library once per generation with the designs of all islands. */
    protected double[] evaluateGeneration(double[] designs) {
        int count = designs.length / variableCount;
        double[] fitness = new double[count];
        for (int i = 0; i < count; i++) {
            double sum = 10.0 * variableCount;
            for (int k = 0; k < variableCount; k++) {
                double v = designs[i * variableCount + k];
                sum += v * v - 10.0 * Math.cos(2.0 * Math.PI * v);
            }
            fitness[i] = -sum;
        }
        evaluations += count;
        return fitness;
    }
}
