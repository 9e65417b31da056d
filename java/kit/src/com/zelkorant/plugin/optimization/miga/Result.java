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
 * @param stopRule     the {@linkplain StopRule#name() name} of the stop rule that ended the run,
 *                     null when no rule did
 * @param bestStage    the stage (from 1) whose generation evaluated the best design; 0 when
 *                     {@code bestDesign} is null
 * @param stages       every stage the run began, in order, with the intervals it ran on; one
 *                     for a single-stage run
 */
public record Result(double[] bestDesign, double bestValue, int generations, long evaluations, Duration elapsed,
        StopReason stopReason, List<Generation> history, int journalGenerations, long objectiveCalls,
        String stopRule, int bestStage, List<Stage> stages) {

    /**
     * Copies the design and the history, so that the result cannot change afterwards.
     *
     * @param bestDesign   the best design, or null
     * @param bestValue    its objective value
     * @param generations  generations evaluated
     * @param evaluations  designs evaluated
     * @param elapsed      time of the whole run
     * @param stopReason   why the run ended
     * @param history      one entry per evaluated generation
     * @param journalGenerations  generations answered from the run's journal
     * @param objectiveCalls  designs handed to the objective in this process
     * @param stopRule     the name of the stop rule that ended the run, or null
     * @param bestStage    the stage whose generation evaluated the best design, or 0
     * @param stages       every stage the run began
     */
    public Result {
        bestDesign = bestDesign == null ? null : bestDesign.clone();
        history = List.copyOf(history);
        stages = List.copyOf(stages);
    }

    /**
     * A result of one stage, or of none: the best found in stage 1 when there is one.
     *
     * @param bestDesign   the best design, or null
     * @param bestValue    its objective value
     * @param generations  generations evaluated
     * @param evaluations  designs evaluated
     * @param elapsed      time of the whole run
     * @param stopReason   why the run ended
     * @param history      one entry per evaluated generation
     * @param journalGenerations  generations answered from the run's journal
     * @param objectiveCalls  designs handed to the objective in this process
     * @param stopRule     the name of the stop rule that ended the run, or null
     */
    public Result(double[] bestDesign, double bestValue, int generations, long evaluations, Duration elapsed,
            StopReason stopReason, List<Generation> history, int journalGenerations, long objectiveCalls,
            String stopRule) {
        this(bestDesign, bestValue, generations, evaluations, elapsed, stopReason, history, journalGenerations,
                objectiveCalls, stopRule, bestDesign == null ? 0 : 1, List.of());
    }

    /**
     * A result whose every evaluation called the objective: no journal, no cache, no stop rule.
     *
     * @param bestDesign   the best design, or null
     * @param bestValue    its objective value
     * @param generations  generations evaluated
     * @param evaluations  designs evaluated
     * @param elapsed      time of the whole run
     * @param stopReason   why the run ended
     * @param history      one entry per evaluated generation
     */
    public Result(double[] bestDesign, double bestValue, int generations, long evaluations, Duration elapsed,
            StopReason stopReason, List<Generation> history) {
        this(bestDesign, bestValue, generations, evaluations, elapsed, stopReason, history, 0, evaluations, null);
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
     * The objective value of {@link #bestDesign()}, in the run's own sense: for a minimisation
     * the smallest value found.
     *
     * @return the best value, or NaN when no evaluated value was a number
     */
    @Override
    public double bestValue() {
        return bestValue;
    }

    /**
     * How many generations were evaluated: every one of the settings' generations after a
     * complete run, fewer after an early stop (a generation under way at the stop is not
     * counted). Generations answered from the journal count too.
     *
     * @return the number of evaluated generations, from 0
     */
    @Override
    public int generations() {
        return generations;
    }

    /**
     * How many designs those generations held: islands times population size per generation.
     * Designs answered by the journal or the evaluation cache count too; see
     * {@link #objectiveCalls()} for those the objective was given.
     *
     * @return the number of evaluated designs
     */
    @Override
    public long evaluations() {
        return evaluations;
    }

    /**
     * The wall-clock time of the whole run, from the library's start to its end, generations
     * replayed from a journal included.
     *
     * @return the run's duration
     */
    @Override
    public Duration elapsed() {
        return elapsed;
    }

    /**
     * Why the run ended: {@link StopReason#COMPLETED} after its last generation, otherwise the
     * reason of the early stop.
     *
     * @return the reason, never null
     */
    @Override
    public StopReason stopReason() {
        return stopReason;
    }

    /**
     * Every evaluated generation, the first first: its figures as a listener saw them.
     *
     * @return an unmodifiable list of {@link #generations()} entries
     */
    @Override
    public List<Generation> history() {
        return history;
    }

    /**
     * How many generations were answered from the run's journal instead of the objective: those
     * that an earlier run of the same key had recorded.
     *
     * @return the replayed generations, 0 without a journal
     */
    @Override
    public int journalGenerations() {
        return journalGenerations;
    }

    /**
     * How many designs this process handed to the objective: {@link #evaluations()} less those
     * answered by the journal or by the evaluation cache.
     *
     * @return the objective's designs, at most {@link #evaluations()}
     */
    @Override
    public long objectiveCalls() {
        return objectiveCalls;
    }

    /**
     * The stop rule that ended the run, by its {@linkplain StopRule#name() name}: a rule of
     * {@link Limits} (for example {@code byTime(PT2S)}) or one of your own.
     *
     * @return the rule's name, or null when no rule ended the run (it completed, or a signal or
     *         an interrupt stopped it)
     */
    @Override
    public String stopRule() {
        return stopRule;
    }

    /**
     * The stage whose generation evaluated {@link #bestDesign()}: 1 for a single-stage run, or
     * a later stage of a staged run, which searched narrower intervals.
     *
     * @return the stage, counted from 1; 0 when there is no best design
     */
    @Override
    public int bestStage() {
        return bestStage;
    }

    /**
     * Every stage the run began, the first first, each with its first generation, its seed and
     * the variables' intervals it searched.
     *
     * @return an unmodifiable list of at least one stage, of one for a single-stage run
     */
    @Override
    public List<Stage> stages() {
        return stages;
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
     * The history as CSV, the same columns as the command line's {@code --csv}: a header line
     * ({@link Generation#csvHeader(int)}), then one line per generation
     * ({@link Generation#csvRow(int)}) with one column per island; every line ends in
     * {@code \n}.
     *
     * @return the CSV text
     */
    public String historyCsv() {
        int islands = history.isEmpty() ? 0 : history.get(0).islandBests().length;
        StringBuilder csv = new StringBuilder(Generation.csvHeader(islands)).append('\n');
        for (Generation g : history) csv.append(g.csvRow(islands)).append('\n');
        return csv.toString();
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof Result r && Arrays.equals(bestDesign, r.bestDesign)
                && Double.compare(bestValue, r.bestValue) == 0 && generations == r.generations
                && evaluations == r.evaluations && elapsed.equals(r.elapsed) && stopReason == r.stopReason
                && history.equals(r.history) && journalGenerations == r.journalGenerations
                && objectiveCalls == r.objectiveCalls && java.util.Objects.equals(stopRule, r.stopRule)
                && bestStage == r.bestStage && stages.equals(r.stages);
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(new Object[] {Arrays.hashCode(bestDesign), bestValue, generations, evaluations, elapsed,
                stopReason, history, journalGenerations, objectiveCalls, stopRule, bestStage, stages});
    }

    @Override
    public String toString() {
        return "Result[stopReason=" + stopReason + (stopRule != null ? " (" + stopRule + ")" : "") + ", bestValue=" + bestValue + ", bestDesign="
                + Arrays.toString(bestDesign) + ", generations=" + generations + ", evaluations=" + evaluations
                + ", journalGenerations=" + journalGenerations + ", objectiveCalls=" + objectiveCalls + ", bestStage="
                + bestStage + " of " + stages.size() + ", elapsed=" + elapsed + "]";
    }
}
