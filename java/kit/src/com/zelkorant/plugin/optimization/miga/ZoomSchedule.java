package com.zelkorant.plugin.optimization.miga;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/**
 * How a staged run divides its generations: one fraction per stage, in order. Stage 1 runs on
 * the problem as given; before each later stage every variable's interval is narrowed around
 * the best design so far (see {@link Optimizer.Builder#zooming(ZoomSchedule)}). Immutable.
 *
 * <p>A run of G generations gives stage k (for every stage but the last) ⌊f_k·G⌋ generations;
 * the last stage takes what is left. A stage that this leaves without a generation is skipped.
 *
 * <pre>{@code
 * Optimizer.minimizing(problem, f).zooming(ZoomSchedule.of(0.7, 0.15, 0.15)).run();
 * }</pre>
 */
public final class ZoomSchedule {
    /**
     * The kit's default: 72 % of the generations on the whole domain, then 28 % on the narrowed
     * intervals. Over the command line's eight test functions (bench/quality's StagedQuality)
     * it reached the optimum as often as 70/15/15 or more often on every set of seeds measured
     * (10-D: 72 of 80 and 207 of 240 runs against 72 and 205; 30-D: 56 and 54 of 80 against 53
     * and 54), and more often on short runs.
     */
    public static final ZoomSchedule DEFAULT = of(0.72, 0.28);
    /** One stage: the run exactly as the library makes it, with no zooming. */
    public static final ZoomSchedule SINGLE = of(1.0);
    /** How far the fractions' sum may be from 1, for fractions written in decimal. */
    private static final double SUM_TOLERANCE = 1e-9;

    /** Sets the later stages' streams apart from the run's: the letters ZOOMSTAG. */
    private static final long STAGE_SALT = 0x5A4F4F4D53544147L;

    private final double[] fractions;

    private ZoomSchedule(double[] fractions) {
        this.fractions = fractions;
    }

    /**
     * A schedule of the given fractions of the run's generations, one per stage.
     *
     * @param fractions  each stage's share, positive and finite, summing to 1 (within 1e-9)
     * @return the schedule
     * @throws IllegalArgumentException if there is no fraction, one is not a positive finite
     *                                  number, or they do not sum to 1; the message names the value
     */
    public static ZoomSchedule of(double... fractions) {
        if (fractions == null || fractions.length == 0)
            throw new IllegalArgumentException("a zoom schedule needs at least one stage, got none");
        double sum = 0;
        for (int i = 0; i < fractions.length; i++) {
            double f = fractions[i];
            if (!(f > 0) || !Double.isFinite(f))
                throw new IllegalArgumentException("stage " + (i + 1) + "'s fraction must be a positive finite number, got " + f);
            sum += f;
        }
        if (Math.abs(sum - 1.0) > SUM_TOLERANCE)
            throw new IllegalArgumentException("the stages' fractions must sum to 1, got " + sum + " from "
                    + Arrays.toString(fractions));
        return new ZoomSchedule(fractions.clone());
    }

    /**
     * The number of stages.
     *
     * @return stages, at least 1
     */
    public int stages() {
        return fractions.length;
    }

    /**
     * Each stage's fraction.
     *
     * @return a fresh array, one fraction per stage
     */
    public double[] fractions() {
        return fractions.clone();
    }

    /**
     * The generations of each stage of a run of {@code generations} generations: ⌊f_k·G⌋ for
     * every stage but the last (a hair above the product, so that 0.7·200 is 140), the rest for
     * the last; stages left with no generation are left out.
     *
     * @param generations  generations of the whole run, at least 1
     * @return generations per stage, each at least 1, summing to {@code generations}
     * @throws IllegalArgumentException if {@code generations} is below 1
     */
    public List<Integer> split(int generations) {
        if (generations < 1) throw new IllegalArgumentException("generations must be at least 1, got " + generations);
        List<Integer> split = new ArrayList<>();
        int left = generations;
        for (int i = 0; i < fractions.length - 1; i++) {
            int g = (int) Math.min(left, Math.floor(fractions[i] * generations + SUM_TOLERANCE));
            if (g > 0) split.add(g);
            left -= g;
        }
        if (left > 0) split.add(left);
        return split;
    }

    /**
     * The seed of stage {@code stage}'s random stream in a run of seed {@code runSeed}. Stage 1
     * uses the run's seed itself, so that a one-stage run is the run the library makes of
     * that seed; stage k ≥ 2 uses the (k−1)-th value of {@link SplitMix64#next()} of the
     * stream started at {@code runSeed ^ 0x5A4F4F4D53544147L} (the letters ZOOMSTAG), a stream
     * apart from the run's own.
     *
     * @param runSeed  the run's seed
     * @param stage    the stage, from 1
     * @return the stage's seed
     * @throws IllegalArgumentException if {@code stage} is below 1
     */
    public static long stageSeed(long runSeed, int stage) {
        if (stage < 1) throw new IllegalArgumentException("stage must be at least 1, got " + stage);
        if (stage == 1) return runSeed;
        SplitMix64 stream = new SplitMix64(runSeed ^ STAGE_SALT);
        long seed = 0;
        for (int k = 1; k < stage; k++) seed = stream.next();
        return seed;
    }

    @Override
    public boolean equals(Object other) {
        return other instanceof ZoomSchedule s && Arrays.equals(fractions, s.fractions);
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(fractions);
    }

    /** The fractions as in {@code 0.7/0.15/0.15}. */
    @Override
    public String toString() {
        StringBuilder text = new StringBuilder();
        for (double f : fractions) {
            if (text.length() > 0) text.append('/');
            text.append(String.format(Locale.ROOT, "%s", f));
        }
        return text.toString();
    }
}
