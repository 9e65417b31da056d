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
     *
     * @return the generation's number, from 1
     */
    public int generation() {
        return generation;
    }

    /**
     * Number of designs: islands × population size.
     *
     * @return the number of designs
     */
    public int count() {
        return count;
    }

    /**
     * Number of values of each design.
     *
     * @return the problem's variable count
     */
    public int variableCount() {
        return variableCount;
    }

    /**
     * Individuals per island.
     *
     * @return the population size of each island
     */
    public int populationSize() {
        return populationSize;
    }

    /**
     * Value of one variable of one design.
     *
     * @param design the design's place, from 0 to {@link #count()} − 1
     * @param variable the variable, from 0 to {@link #variableCount()} − 1
     * @return the variable's value in that design
     * @throws IndexOutOfBoundsException if either index is out of its range
     */
    public double get(int design, int variable) {
        Objects.checkIndex(design, count);
        Objects.checkIndex(variable, variableCount);
        return values[design * variableCount + variable];
    }

    /**
     * A fresh copy of one design.
     *
     * @param design the design's place, from 0 to {@link #count()} − 1
     * @return a new array of the design's {@link #variableCount()} values
     * @throws IndexOutOfBoundsException if {@code design} is out of its range
     */
    public double[] copy(int design) {
        Objects.checkIndex(design, count);
        double[] copy = new double[variableCount];
        System.arraycopy(values, design * variableCount, copy, 0, variableCount);
        return copy;
    }

    /**
     * The island (from 0) whose individual this design is.
     *
     * @param design the design's place, from 0 to {@link #count()} − 1
     * @return the island's number, from 0
     * @throws IndexOutOfBoundsException if {@code design} is out of its range
     */
    public int islandOf(int design) {
        Objects.checkIndex(design, count);
        return design / populationSize;
    }
}
