package com.zelkorant.plugin.optimization.miga;

import java.time.Duration;
import java.util.Arrays;
import java.util.List;

/**
 * The outcome of a run. The best design is the best the run evaluated, the first evaluated
 * among equal values; after an early stop it is the best of the generations that ran.
 *
 * @param bestDesign   the best design (null only when no design of any evaluated generation
 *                     had a value other than NaN, or no generation was evaluated)
 * @param bestValue    its objective value (NaN when {@code bestDesign} is null)
 * @param generations  generations evaluated
 * @param evaluations  designs evaluated in those generations
 * @param elapsed      time of the whole run
 * @param stopReason   why the run ended
 * @param history      one entry per evaluated generation, in order
 * @param journalGenerations  generations answered from the run's journal instead of the
 *                     objective (0 without a journal)
 * @param objectiveCalls  designs handed to the objective in this process: the evaluations
 *                     less those answered by the journal or the evaluation cache
 */
public record Result(double[] bestDesign, double bestValue, int generations, long evaluations, Duration elapsed,
        StopReason stopReason, List<Generation> history, int journalGenerations, long objectiveCalls) {

    /**
     * Makes a result, keeping copies of the design and the history.
     *
     * @param bestDesign   the best design, or null
     * @param bestValue    its objective value
     * @param generations  generations evaluated
     * @param evaluations  designs evaluated in those generations
     * @param elapsed      time of the whole run
     * @param stopReason   why the run ended
     * @param history      one entry per evaluated generation, in order
     * @param journalGenerations  generations answered from the run's journal
     * @param objectiveCalls  designs handed to the objective in this process
     */
    public Result {
        bestDesign = bestDesign == null ? null : bestDesign.clone();
        history = List.copyOf(history);
    }

    /**
     * A result whose every evaluation called the objective: no journal, no cache.
     *
     * @param bestDesign   the best design, or null
     * @param bestValue    its objective value
     * @param generations  generations evaluated
     * @param evaluations  designs evaluated in those generations
     * @param elapsed      time of the whole run
     * @param stopReason   why the run ended
     * @param history      one entry per evaluated generation, in order
     */
    public Result(double[] bestDesign, double bestValue, int generations, long evaluations, Duration elapsed,
            StopReason stopReason, List<Generation> history) {
        this(bestDesign, bestValue, generations, evaluations, elapsed, stopReason, history, 0, evaluations);
    }

    /**
     * The best design.
     *
     * @return a fresh copy of the design, or null when no value was a number
     */
    @Override
    public double[] bestDesign() {
        return bestDesign == null ? null : bestDesign.clone();
    }

    /**
     * Whether the run ended before its last generation.
     *
     * @return true unless every generation ran
     */
    public boolean stoppedEarly() {
        return stopReason != StopReason.COMPLETED;
    }

    /**
     * The history as CSV with a header line: generation, evaluations, batch best, best so far
     * and elapsed milliseconds; values as {@link Double#toString} writes them.
     *
     * @return the CSV text, one line per generation after the header
     */
    public String historyCsv() {
        StringBuilder csv = new StringBuilder("generation,evaluations,batch_best,best_so_far,elapsed_ms\n");
        for (Generation g : history) {
            csv.append(g.number()).append(',').append(g.evaluations()).append(',').append(g.batchBest()).append(',')
                    .append(g.bestSoFar()).append(',').append(g.elapsed().toNanos() / 1e6).append('\n');
        }
        return csv.toString();
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Result r && Arrays.equals(bestDesign, r.bestDesign)
                && Double.compare(bestValue, r.bestValue) == 0 && generations == r.generations
                && evaluations == r.evaluations && elapsed.equals(r.elapsed) && stopReason == r.stopReason
                && history.equals(r.history) && journalGenerations == r.journalGenerations
                && objectiveCalls == r.objectiveCalls;
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(new Object[] {Arrays.hashCode(bestDesign), bestValue, generations, evaluations, elapsed,
                stopReason, history, journalGenerations, objectiveCalls});
    }

    @Override
    public String toString() {
        return "Result[stopReason=" + stopReason + ", bestValue=" + bestValue + ", bestDesign="
                + Arrays.toString(bestDesign) + ", generations=" + generations + ", evaluations=" + evaluations
                + ", journalGenerations=" + journalGenerations + ", objectiveCalls=" + objectiveCalls + ", elapsed="
                + elapsed + "]";
    }
}
