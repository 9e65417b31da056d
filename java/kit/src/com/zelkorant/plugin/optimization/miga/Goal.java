package com.zelkorant.plugin.optimization.miga;

/** Whether the smallest or the largest objective value is best. */
public enum Goal {
    /** The smallest value is best. */
    MINIMIZE,
    /** The largest value is best. */
    MAXIMIZE;

    /** True when {@code a} is strictly better than {@code b}; NaN is never better. */
    boolean better(double a, double b) {
        return this == MINIMIZE ? a < b : a > b;
    }

    /** The library's fitness (larger is better) of an objective value. */
    double fitness(double value) {
        return this == MINIMIZE ? -value : value;
    }
}
