package com.zelkorant.plugin.optimization.miga;

import java.util.Objects;

/**
 * A read-only view of one generation's designs: island 0's individuals first, then island 1's,
 * and so on, each design holding {@link #variableCount()} values.
 */
public final class Designs {
    private final double[] values;
    private final int count;
    private final int variableCount;
    private final int populationSize;
    private final int generation;

    Designs(double[] values, int count, int variableCount, int populationSize, int generation) {
        this.values = values;
        this.count = count;
        this.variableCount = variableCount;
        this.populationSize = populationSize;
        this.generation = generation;
    }

    /**
     * The run's generation (from 1) that these designs belong to. It counts every generation of
     * the run, the ones answered from a journal or a cache without the objective included.
     */
    public int generation() {
        return generation;
    }

    /** Number of designs: islands × population size. */
    public int count() {
        return count;
    }

    public int variableCount() {
        return variableCount;
    }

    /** Individuals per island. */
    public int populationSize() {
        return populationSize;
    }

    /** Value of one variable of one design. */
    public double get(int design, int variable) {
        Objects.checkIndex(design, count);
        Objects.checkIndex(variable, variableCount);
        return values[design * variableCount + variable];
    }

    /** A fresh copy of one design. */
    public double[] copy(int design) {
        Objects.checkIndex(design, count);
        double[] copy = new double[variableCount];
        System.arraycopy(values, design * variableCount, copy, 0, variableCount);
        return copy;
    }

    /** The island (from 0) whose individual this design is. */
    public int islandOf(int design) {
        Objects.checkIndex(design, count);
        return design / populationSize;
    }
}
