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
     * The kit's default: 72 % of the generations on the whole domain, longer while the best
     * value is still falling fast ({@link #extendingFirstStage()}), then the rest on the
     * narrowed intervals. Over the command line's eight test functions (bench/quality's
     * StagedQuality) it reached the optimum as often as 70/15/15 or more often on every set of
     * seeds measured (10-D: 72 of 80 and 207 of 240 runs against 72 and 205; 30-D: 56 and 54 of
     * 80 against 53 and 54), and at 30-D it kept every function's median within 4 % of the
     * single stage's or better, where 70/15/15 left Zakharov's 2.6 times as high.
     */
    public static final ZoomSchedule DEFAULT = of(0.72, 0.28).extendingFirstStage();
    /** One stage: the run exactly as the library makes it, with no zooming. */
    public static final ZoomSchedule SINGLE = of(1.0);
    /** How far the fractions' sum may be from 1, for fractions written in decimal. */
    private static final double SUM_TOLERANCE = 1e-9;

    /** Sets the later stages' streams apart from the run's: the letters ZOOMSTAG. */
    private static final long STAGE_SALT = 0x5A4F4F4D53544147L;

    /** The longest that {@link #extendingFirstStage()} makes stage 1, as a share of the run. */
    static final double LONGEST_FIRST_STAGE = 0.9;

    private final double[] fractions;
    private final boolean extending;

    private ZoomSchedule(double[] fractions, boolean extending) {
        this.fractions = fractions;
        this.extending = extending;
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
        return new ZoomSchedule(fractions.clone(), false);
    }

    /**
     * This schedule with a first stage that goes on past its share while the best value is
     * still falling fast, up to 90 % of the run: from the end of its share on, stage 1 ends
     * after the first generation at which the best so far improved in fewer than 60 % of the
     * last tenth of the run's generations, or fell by less than a fifth of its size over them
     * (see {@link Optimizer.Builder#zooming(ZoomSchedule)}). The later stages share the
     * generations left in proportion to their fractions. A schedule of one stage is unchanged.
     *
     * @return the extending schedule
     */
    public ZoomSchedule extendingFirstStage() {
        return new ZoomSchedule(fractions, fractions.length > 1);
    }

    /**
     * Whether stage 1 goes on while the best value is still falling fast.
     *
     * @return true for a schedule of {@link #extendingFirstStage()}
     */
    public boolean extendsFirstStage() {
        return extending;
    }

    /**
     * The most generations stage 1 of a run of {@code generations} may take: its share, or
     * when it extends, 90 % of the run, leaving a generation for each later stage.
     *
     * @param generations  generations of the whole run, at least 1
     * @return the longest stage 1
     * @throws IllegalArgumentException if {@code generations} is below 1
     */
    public int longestFirstStage(int generations) {
        int planned = split(generations).get(0);
        if (!extending) return planned;
        int longest = Math.min((int) Math.floor(LONGEST_FIRST_STAGE * generations), generations - (fractions.length - 1));
        return Math.max(planned, longest);
    }

    /**
     * The generations of the stages after the first once stage 1 has run {@code first} of the
     * run's {@code generations}: the rest, shared in proportion to the later stages' fractions
     * as {@link #split(int)} shares the run's (stages left with none are left out).
     *
     * @param generations  generations of the whole run
     * @param first        generations that stage 1 ran, below {@code generations}
     * @return generations of the later stages, summing to {@code generations - first}
     */
    List<Integer> splitAfter(int generations, int first) {
        int rest = generations - first;
        double later = 0;
        for (int i = 1; i < fractions.length; i++) later += fractions[i];
        List<Integer> split = new ArrayList<>();
        int left = rest;
        for (int i = 1; i < fractions.length - 1; i++) {
            int g = (int) Math.min(left, Math.floor(fractions[i] / later * rest + SUM_TOLERANCE));
            if (g > 0) split.add(g);
            left -= g;
        }
        if (left > 0) split.add(left);
        return List.copyOf(split);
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
     * @return generations per stage, each at least 1, summing to {@code generations}; unmodifiable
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
        return List.copyOf(split);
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
        return other instanceof ZoomSchedule s && Arrays.equals(fractions, s.fractions) && extending == s.extending;
    }

    @Override
    public int hashCode() {
        return Arrays.hashCode(fractions) * 31 + (extending ? 1 : 0);
    }

    /** The fractions as in {@code 0.7/0.15/0.15}, followed by {@code  extending stage 1} when it does. */
    @Override
    public String toString() {
        StringBuilder text = new StringBuilder();
        for (double f : fractions) {
            if (text.length() > 0) text.append('/');
            text.append(String.format(Locale.ROOT, "%s", f));
        }
        return extending ? text + " extending stage 1" : text.toString();
    }
}
