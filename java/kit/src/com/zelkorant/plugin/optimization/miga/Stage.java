package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;

/**
 * One stage of a run: an ordinary run of the library over its generations, on the variables'
 * intervals of that stage. A single-stage run has one stage, on the problem as given.
 *
 * @param number           the stage, counted from 1
 * @param firstGeneration  the run's generation (from 1) that the stage starts with
 * @param generations      generations the stage ran; for the stage under way when the run
 *                         stopped, those it was planned to run (an extending first stage: its longest)
 * @param seed             the seed of the stage's random stream (unused when the run draws
 *                         from the caller's supplier)
 * @param lowerBounds      each variable's lower bound in this stage, as the library got it
 * @param upperBounds      each variable's upper bound in this stage, as the library got it
 */
public record Stage(int number, int firstGeneration, int generations, long seed, double[] lowerBounds,
        double[] upperBounds) {

    /**
     * Makes a stage, keeping copies of the arrays.
     *
     * @param number           the stage, counted from 1
     * @param firstGeneration  the run's generation that the stage starts with
     * @param generations      generations the stage ran, or was planned to run
     * @param seed             the seed of the stage's random stream
     * @param lowerBounds      each variable's lower bound in this stage
     * @param upperBounds      each variable's upper bound in this stage
     */
    public Stage {
        lowerBounds = lowerBounds.clone();
        upperBounds = upperBounds.clone();
    }

    /**
     * Which stage this is.
     *
     * @return the stage's number, counted from 1
     */
    @Override
    public int number() {
        return number;
    }

    /**
     * Where the stage starts in the run's history.
     *
     * @return the run's generation, counted from 1, that the stage's first generation is
     */
    @Override
    public int firstGeneration() {
        return firstGeneration;
    }

    /**
     * How long the stage is: the generations it ran, or, for the stage under way when the run
     * stopped, those it was planned to run.
     *
     * @return the stage's generations
     */
    @Override
    public int generations() {
        return generations;
    }

    /**
     * The seed of the stage's own random stream; unused when the run draws its numbers from a
     * supplier of the caller's.
     *
     * @return the seed
     */
    @Override
    public long seed() {
        return seed;
    }

    /**
     * Each variable's lower bound in this stage.
     *
     * @return a fresh array
     */
    @Override
    public double[] lowerBounds() {
        return lowerBounds.clone();
    }

    /**
     * Each variable's upper bound in this stage.
     *
     * @return a fresh array
     */
    @Override
    public double[] upperBounds() {
        return upperBounds.clone();
    }

    /**
     * The run's last generation of this stage, as {@link #generations()} gives it.
     *
     * @return {@code firstGeneration + generations - 1}
     */
    public int lastGeneration() {
        return firstGeneration + generations - 1;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Stage s && number == s.number && firstGeneration == s.firstGeneration
                && generations == s.generations && seed == s.seed && Arrays.equals(lowerBounds, s.lowerBounds)
                && Arrays.equals(upperBounds, s.upperBounds);
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(new Object[] {number, firstGeneration, generations, seed, Arrays.hashCode(lowerBounds),
                Arrays.hashCode(upperBounds)});
    }

    @Override
    public String toString() {
        return "Stage[number=" + number + ", firstGeneration=" + firstGeneration + ", generations=" + generations
                + ", seed=" + seed + ", lowerBounds=" + Arrays.toString(lowerBounds) + ", upperBounds="
                + Arrays.toString(upperBounds) + "]";
    }
}
