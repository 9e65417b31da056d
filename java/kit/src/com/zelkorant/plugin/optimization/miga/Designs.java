package com.zelkorant.plugin.optimization.miga;

import java.util.Objects;

/**
 * A read-only view of one generation's designs: island 0's individuals first, then island 1's,
 * and so on, each design holding {@link #variableCount()} values. A batch objective that takes
 * long over its designs polls {@link #isStopping()} to learn that its run is ending.
 */
public final class Designs {
    /** Why the run that made a view should stop now, or null; answered on any thread. */
    interface StopCheck {
        StopReason dueStop();
    }

    private final double[] values;
    private final int count;
    private final int variableCount;
    private final int populationSize;
    private final int generation;
    private final StopCheck stopCheck;
    /** The first reason that {@link #isStopping()} answered for; null while it answered false. */
    private volatile StopReason seenStop;

    Designs(double[] values, int count, int variableCount, int populationSize, int generation, StopCheck stopCheck) {
        this.values = values;
        this.count = count;
        this.variableCount = variableCount;
        this.populationSize = populationSize;
        this.generation = generation;
        this.stopCheck = stopCheck;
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

    /**
     * Whether the run that handed out these designs is ending: its {@link StopSignal} is
     * stopped, the thread running it is interrupted, or, once its first generation is done,
     * the budget of one of its {@link Limits#byTime time limits} is spent. A few volatile
     * reads, safe on any thread; a batch objective that waits for its designs (on other
     * threads, processes or machines) can poll it every few milliseconds.
     *
     * <p>Once this has answered true, the run drops this generation: a batch objective may then
     * end its batch at once, by throwing (any runtime exception) or by returning with values
     * missing, and the run ends with the reason of the stop ({@link StopReason#CANCELLED},
     * {@link StopReason#INTERRUPTED} or {@link StopReason#TIME_LIMIT}, with the time limit
     * named in {@link Result#stopRule()}) and the best design of the generations before this
     * one. For a batch objective that never asks, a time limit stops the run after the generation
     * that ends past the budget, which it keeps, while a stop signal or an interrupt that comes
     * during a batch drops that batch all the same.
     *
     * @return true once the run is ending
     */
    public boolean isStopping() {
        StopReason reason = stopCheck.dueStop();
        if (reason == null) return false;
        if (seenStop == null) seenStop = reason;
        return true;
    }

    /** The reason of the first stop that {@link #isStopping()} answered true for, or null. */
    StopReason seenStop() {
        return seenStop;
    }
}
