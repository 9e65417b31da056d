package com.zelkorant.plugin.optimization.miga;

import java.util.List;

/**
 * Whether a run's best value is still falling fast, so that a first stage that extends goes on:
 * over the last tenth of the run's generations the best so far improved in at least 60 % of
 * them, and fell by at least a fifth of its size. A best value that is NaN, or that was 0 or
 * not finite a tenth ago, is not falling fast.
 */
final class StageExtension {
    /** The window, as a share of the run's generations. */
    static final double WINDOW = 0.1;
    /** The share of the window's generations whose best so far improved. */
    static final double IMPROVING_SHARE = 0.6;
    /** How far the best so far fell over the window, relative to its size at the window's start. */
    static final double RELATIVE_FALL = 0.2;

    private StageExtension() {}

    /** Whether the best of {@code history}, a run of {@code generations} generations, is still falling fast. */
    static boolean stillFalling(List<Generation> history, int generations, Goal goal) {
        int window = Math.max(1, (int) (WINDOW * generations));
        int last = history.size() - 1;
        if (last - window < 0) return true;
        int improved = 0;
        for (int g = last - window + 1; g <= last; g++) {
            double now = history.get(g).bestSoFar();
            double before = history.get(g - 1).bestSoFar();
            if (goal.better(now, before) || (Double.isNaN(before) && !Double.isNaN(now))) improved++;
        }
        double start = history.get(last - window).bestSoFar();
        double end = history.get(last).bestSoFar();
        if (!Double.isFinite(start) || start == 0 || Double.isNaN(end)) return false;
        double fall = (goal == Goal.MINIMIZE ? start - end : end - start) / Math.abs(start);
        return improved >= IMPROVING_SHARE * window && fall >= RELATIVE_FALL;
    }
}
