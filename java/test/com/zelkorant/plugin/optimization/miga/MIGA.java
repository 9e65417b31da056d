package com.zelkorant.plugin.optimization.miga;

/**
 * Test host base: declares only the two native methods. The callbacks the library looks up
 * ({@code evaluateGeneration} and {@code randomNumber}) live in subclasses, so the tests can
 * also build hosts that lack one of them.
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
}
