package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;

/**
 * The thirteen arguments of one {@code executeMIGA} call, with fluent setters, and the counts
 * that follow from them (chromosome length, clamped elite size, migrant count, tournament size,
 * number of draws of the initial populations).
 */
public final class RunArgs {
    public int variableCount;
    public double[] lowerBounds;
    public double[] upperBounds;
    public int[] bitsPerVariable;
    public int populationSize = 6;
    public int islandCount = 2;
    public double crossoverRate = 0.8;
    public double mutationRate = 0.02;
    public double migrationRate = 0.0;
    public int migrationInterval = 100;
    public int generationCount = 1;
    public int eliteSize = 0;
    public double relativeTournamentSize = 0.5;

    private String label;

    /** Variables of the given widths, every one bounded by [lower, upper]. */
    public static RunArgs of(double lower, double upper, int... bits) {
        RunArgs a = new RunArgs();
        a.variableCount = bits.length;
        a.bitsPerVariable = bits.clone();
        a.lowerBounds = new double[bits.length];
        a.upperBounds = new double[bits.length];
        Arrays.fill(a.lowerBounds, lower);
        Arrays.fill(a.upperBounds, upper);
        return a;
    }

    public RunArgs bounds(double[] lower, double[] upper) {
        lowerBounds = lower;
        upperBounds = upper;
        return this;
    }

    public RunArgs population(int p) { populationSize = p; return this; }
    public RunArgs islands(int n) { islandCount = n; return this; }
    public RunArgs crossover(double rate) { crossoverRate = rate; return this; }
    public RunArgs mutation(double rate) { mutationRate = rate; return this; }
    public RunArgs migration(double rate, int interval) { migrationRate = rate; migrationInterval = interval; return this; }
    public RunArgs generations(int g) { generationCount = g; return this; }
    public RunArgs elite(int e) { eliteSize = e; return this; }
    public RunArgs tournament(double relative) { relativeTournamentSize = relative; return this; }
    public RunArgs label(String text) { label = text; return this; }

    public double[] runOn(MIGA host) {
        return host.executeMIGA(variableCount, lowerBounds, upperBounds, bitsPerVariable,
                populationSize, islandCount, crossoverRate, mutationRate, migrationRate,
                migrationInterval, generationCount, eliteSize, relativeTournamentSize);
    }

    public RunArgs copy() {
        RunArgs a = new RunArgs();
        a.variableCount = variableCount;
        a.lowerBounds = lowerBounds == null ? null : lowerBounds.clone();
        a.upperBounds = upperBounds == null ? null : upperBounds.clone();
        a.bitsPerVariable = bitsPerVariable == null ? null : bitsPerVariable.clone();
        a.populationSize = populationSize;
        a.islandCount = islandCount;
        a.crossoverRate = crossoverRate;
        a.mutationRate = mutationRate;
        a.migrationRate = migrationRate;
        a.migrationInterval = migrationInterval;
        a.generationCount = generationCount;
        a.eliteSize = eliteSize;
        a.relativeTournamentSize = relativeTournamentSize;
        a.label = label;
        return a;
    }

    // ---- derived counts (valid arguments only) ----------------------------------------------

    public int chromosomeLength() {
        int sum = 0;
        for (int i = 0; i < variableCount; i++) {
            sum += bitsPerVariable[i];
        }
        return sum;
    }

    public int clampedElite() {
        return Math.min(eliteSize, populationSize / 2);
    }

    public int migrantCount() {
        return (int) (populationSize * migrationRate);
    }

    public int tournamentSize() {
        int t = (int) (populationSize * relativeTournamentSize);
        return t == 0 ? 1 : t;
    }

    public int designCount() {
        return populationSize * islandCount;
    }

    /** Draws of the initial populations: one per gene of 2P + M + E individuals per island. */
    public int initialDraws() {
        return islandCount * (2 * populationSize + migrantCount() + clampedElite()) * chromosomeLength();
    }

    /** Draws of one generation's tournament selection over all islands. */
    public int selectionDraws() {
        return islandCount * populationSize * tournamentSize();
    }

    @Override
    public String toString() {
        if (label != null) {
            return label;
        }
        return "V=" + variableCount + " bits=" + Arrays.toString(bitsPerVariable) + " P=" + populationSize
                + " I=" + islandCount + " E=" + eliteSize + " G=" + generationCount
                + " rts=" + relativeTournamentSize + " mr=" + migrationRate;
    }
}
