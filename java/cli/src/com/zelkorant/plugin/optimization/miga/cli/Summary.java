package com.zelkorant.plugin.optimization.miga.cli;

import java.util.Arrays;

/**
 * The spread of a set of values: minimum, quartiles and maximum, the quartiles interpolated
 * linearly between the sorted values (the first quartile of n values lies at rank (n-1)/4).
 */
record Summary(double min, double lowerQuartile, double median, double upperQuartile, double max) {

    static Summary of(double[] values) {
        if (values.length == 0) throw new IllegalArgumentException("no values to summarise");
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return new Summary(sorted[0], quantile(sorted, 0.25), quantile(sorted, 0.5), quantile(sorted, 0.75),
                sorted[sorted.length - 1]);
    }

    /** The p-quantile of sorted values: linear between the two neighbouring ranks. */
    static double quantile(double[] sorted, double p) {
        double rank = p * (sorted.length - 1);
        int below = (int) Math.floor(rank);
        int above = Math.min(below + 1, sorted.length - 1);
        double fraction = rank - below;
        if (fraction == 0.0) return sorted[below];
        return sorted[below] + fraction * (sorted[above] - sorted[below]);
    }
}
