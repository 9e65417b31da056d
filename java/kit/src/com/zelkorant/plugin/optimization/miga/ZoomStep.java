package com.zelkorant.plugin.optimization.miga;

import java.util.ArrayList;
import java.util.List;

/**
 * The step between two stages of a zooming run: from a stage's last generation, its intervals
 * and the best design so far, the intervals of the next stage. A pure function; for each
 * variable i:
 *
 * <ol>
 * <li>the best tenth of the last generation by value (NaN values never among them, and at least
 * one design) gives d_i, the largest |x_i − x*_i| among them, x* being the best design so far;
 * <li>the new width is min(the stage's width, 8·d_i), and at least 1e-9 × the original width;
 * <li>the interval is placed so that x*_i is a point of the new grid, 2^(bits−1) − 1 steps
 * above its low end, and moved by whole steps inside the original bounds where it would stick
 * out (by less than a step when a whole step does not fit);
 * <li>its bounds keep the original order: a variable given with lower &gt; upper keeps that.
 * </ol>
 *
 * A variable of 0 bits, one whose original bounds are equal, or one whose x*_i is NaN keeps its
 * interval; when no design of the generation has a value other than NaN, or there is no best
 * design yet, every variable keeps its interval.
 */
final class ZoomStep {
    /** The share of the last generation that measures the spread around the best. */
    static final double TOP_SHARE = 0.1;
    /** The new width in multiples of that spread. */
    static final double SPREAD_FACTOR = 8.0;
    /** The narrowest interval, as a share of the original width. */
    static final double MIN_RELATIVE_WIDTH = 1e-9;

    private ZoomStep() {}

    /** The next stage's bounds: {lowerBounds, upperBounds}. */
    record Bounds(double[] lower, double[] upper) {}

    /**
     * The next stage's intervals.
     *
     * @param originalLower  the problem's lower bounds
     * @param originalUpper  the problem's upper bounds
     * @param bits           each variable's bits
     * @param lower          this stage's lower bounds
     * @param upper          this stage's upper bounds
     * @param designs        this stage's last generation, {@code values.length} designs in a row
     * @param values         their objective values, in the user's sense
     * @param goal           which values are best
     * @param best           the best design so far, or null
     */
    static Bounds next(double[] originalLower, double[] originalUpper, int[] bits, double[] lower, double[] upper,
            double[] designs, double[] values, Goal goal, double[] best) {
        double[] newLower = lower.clone();
        double[] newUpper = upper.clone();
        List<Integer> top = top(values, goal);
        if (top.isEmpty() || best == null) return new Bounds(newLower, newUpper);
        int variables = lower.length;
        for (int i = 0; i < variables; i++) {
            double lo = Math.min(originalLower[i], originalUpper[i]);
            double hi = Math.max(originalLower[i], originalUpper[i]);
            double original = hi - lo;
            double x = best[i];
            if (bits[i] < 1 || !(original > 0) || Double.isNaN(x)) continue;
            double spread = 0;
            for (int design : top) spread = Math.max(spread, Math.abs(designs[design * variables + i] - x));
            if (Double.isNaN(spread)) continue;
            double width = Math.min(Math.abs(upper[i] - lower[i]), SPREAD_FACTOR * spread);
            width = Math.max(width, MIN_RELATIVE_WIDTH * original);
            double[] placed = place(x, width, bits[i], lo, hi);
            boolean ascending = originalLower[i] <= originalUpper[i];
            newLower[i] = ascending ? placed[0] : placed[1];
            newUpper[i] = ascending ? placed[1] : placed[0];
        }
        return new Bounds(newLower, newUpper);
    }

    /** The interval [low, high] of {@code width} with {@code x} on its grid, inside [lo, hi]. */
    private static double[] place(double x, double width, int bits, double lo, double hi) {
        if (width >= hi - lo) return new double[] {lo, hi};
        double steps = Math.scalb(1.0, bits) - 1.0;
        double step = width / steps;
        double stepsBelow = Math.scalb(1.0, bits - 1) - 1.0;
        double low = x - stepsBelow * step;
        if (low < lo) low += Math.ceil((lo - low) / step) * step;
        if (low + width > hi) low -= Math.ceil((low + width - hi) / step) * step;
        // A whole step too far either way: the interval then ends at the bound it crossed.
        if (low < lo) low = lo;
        if (low + width > hi) low = hi - width;
        return new double[] {low, low + width};
    }

    /** The designs of the best tenth by value, at least one, NaN values left out; the best first. */
    static List<Integer> top(double[] values, Goal goal) {
        List<Integer> numbers = new ArrayList<>();
        for (int i = 0; i < values.length; i++) {
            if (!Double.isNaN(values[i])) numbers.add(i);
        }
        numbers.sort((a, b) -> goal.better(values[a], values[b]) ? -1 : goal.better(values[b], values[a]) ? 1
                : Integer.compare(a, b));
        int count = Math.max(1, (int) Math.ceil(TOP_SHARE * values.length));
        return numbers.subList(0, Math.min(count, numbers.size()));
    }
}
