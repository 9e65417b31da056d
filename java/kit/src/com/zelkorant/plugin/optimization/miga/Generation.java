package com.zelkorant.plugin.optimization.miga;

import java.time.Duration;
import java.util.Arrays;

/**
 * One evaluated generation, in the user's sense of best (for a minimisation the smallest
 * value).
 *
 * @param number       the generation, counted from 1
 * @param evaluations  designs evaluated up to and including this generation
 * @param batchBest    best value of this generation's designs (NaN if all were NaN)
 * @param bestSoFar    best value of the run so far (NaN while every value has been NaN)
 * @param bestDesign   the design of {@code bestSoFar}, the first evaluated among equal values
 *                     (null while every value has been NaN)
 * @param elapsed      time since the run started
 * @param islandBests  best value of each island's designs in this generation
 * @param stage        the stage of the run (from 1) that this generation belongs to
 */
public record Generation(int number, long evaluations, double batchBest, double bestSoFar, double[] bestDesign,
        Duration elapsed, double[] islandBests, int stage) {

    /**
     * Makes a generation, keeping copies of the arrays.
     *
     * @param number       the generation, counted from 1
     * @param evaluations  designs evaluated up to and including this generation
     * @param batchBest    best value of this generation's designs
     * @param bestSoFar    best value of the run so far
     * @param bestDesign   the design of {@code bestSoFar}, or null
     * @param elapsed      time since the run started
     * @param islandBests  best value of each island's designs in this generation
     * @param stage        the stage of the run that this generation belongs to, from 1
     */
    public Generation {
        bestDesign = bestDesign == null ? null : bestDesign.clone();
        islandBests = islandBests.clone();
    }

    /**
     * A generation of stage 1.
     *
     * @param number       the generation, counted from 1
     * @param evaluations  designs evaluated up to and including this generation
     * @param batchBest    best value of this generation's designs
     * @param bestSoFar    best value of the run so far
     * @param bestDesign   the design of {@code bestSoFar}, or null
     * @param elapsed      time since the run started
     * @param islandBests  best value of each island's designs in this generation
     */
    public Generation(int number, long evaluations, double batchBest, double bestSoFar, double[] bestDesign,
            Duration elapsed, double[] islandBests) {
        this(number, evaluations, batchBest, bestSoFar, bestDesign, elapsed, islandBests, 1);
    }

    /**
     * Which generation this is.
     *
     * @return the generation's number, counted from 1
     */
    @Override
    public int number() {
        return number;
    }

    /**
     * Designs evaluated in the run so far: this generation's and every one's before it.
     *
     * @return the running count of evaluated designs
     */
    @Override
    public long evaluations() {
        return evaluations;
    }

    /**
     * The best value among this generation's designs, every island's, in the run's sense of
     * best (for a minimisation the smallest).
     *
     * @return the generation's best value, or NaN when every value of the generation was NaN
     */
    @Override
    public double batchBest() {
        return batchBest;
    }

    /**
     * The best value of the run up to and including this generation; it never gets worse from
     * one generation to the next.
     *
     * @return the best value so far, or NaN while every value has been NaN
     */
    @Override
    public double bestSoFar() {
        return bestSoFar;
    }

    /**
     * The wall-clock time from the start of the run to the end of this generation's evaluation.
     *
     * @return the time since the run started
     */
    @Override
    public Duration elapsed() {
        return elapsed;
    }

    /**
     * The stage of the run that evaluated this generation: 1 throughout a single-stage run.
     *
     * @return the stage, counted from 1
     */
    @Override
    public int stage() {
        return stage;
    }

    /**
     * The design of {@link #bestSoFar()}.
     *
     * @return a fresh copy of the design, or null while every value has been NaN
     */
    @Override
    public double[] bestDesign() {
        return bestDesign == null ? null : bestDesign.clone();
    }

    /**
     * The best value of each island's designs in this generation.
     *
     * @return a fresh array, one value per island
     */
    @Override
    public double[] islandBests() {
        return islandBests.clone();
    }

    /**
     * The header of the history's CSV form, one column per island after the generation's own:
     * {@code generation,evaluations,elapsed_seconds,batch_best,best_so_far,stage,island_1,...}.
     *
     * @param islands  the number of island columns, at least 0
     * @return the header, without a line end
     * @throws IllegalArgumentException if {@code islands} is negative
     */
    public static String csvHeader(int islands) {
        if (islands < 0) throw new IllegalArgumentException("islands must be at least 0, got " + islands);
        StringBuilder header = new StringBuilder("generation,evaluations,elapsed_seconds,batch_best,best_so_far,stage");
        for (int i = 1; i <= islands; i++) header.append(",island_").append(i);
        return header.toString();
    }

    /**
     * This generation as a row of {@link #csvHeader(int)}: elapsed seconds with six decimals,
     * every value as {@link Double#toString(double)} writes it (so it reads back as the same
     * double), and an empty cell for each island column beyond this run's islands.
     *
     * @param islands  the number of island columns, at least 0; a run with more islands than
     *                 columns has its last islands left out
     * @return the row, without a line end
     * @throws IllegalArgumentException if {@code islands} is negative
     */
    public String csvRow(int islands) {
        if (islands < 0) throw new IllegalArgumentException("islands must be at least 0, got " + islands);
        StringBuilder row = new StringBuilder();
        row.append(number).append(',').append(evaluations).append(',')
                .append(String.format(java.util.Locale.ROOT, "%.6f", elapsed.toNanos() / 1e9)).append(',')
                .append(batchBest).append(',').append(bestSoFar).append(',').append(stage);
        for (int i = 0; i < islands; i++) {
            row.append(',');
            if (i < islandBests.length) row.append(islandBests[i]);
        }
        return row.toString();
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Generation g && number == g.number && evaluations == g.evaluations
                && Double.compare(batchBest, g.batchBest) == 0 && Double.compare(bestSoFar, g.bestSoFar) == 0
                && Arrays.equals(bestDesign, g.bestDesign) && elapsed.equals(g.elapsed)
                && Arrays.equals(islandBests, g.islandBests) && stage == g.stage;
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(new Object[] {number, evaluations, batchBest, bestSoFar, Arrays.hashCode(bestDesign),
                elapsed, Arrays.hashCode(islandBests), stage});
    }

    @Override
    public String toString() {
        return "Generation[number=" + number + ", evaluations=" + evaluations + ", batchBest=" + batchBest
                + ", bestSoFar=" + bestSoFar + ", bestDesign=" + Arrays.toString(bestDesign) + ", elapsed=" + elapsed
                + ", islandBests=" + Arrays.toString(islandBests) + ", stage=" + stage + "]";
    }
}
