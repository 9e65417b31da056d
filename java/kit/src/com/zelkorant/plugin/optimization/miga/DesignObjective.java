package com.zelkorant.plugin.optimization.miga;

/**
 * The function to optimise, one design at a time. Each call receives its own copy of the
 * design, so writing into it changes nothing in the run. With parallel evaluation it is called
 * from several threads at once and must be safe for that.
 */
@FunctionalInterface
public interface DesignObjective {
    /**
     * The objective value of {@code design}; NaN is allowed and never counts as best.
     *
     * @param design the design's variable values, a copy of its own
     * @return the objective value
     */
    double evaluate(double[] design);
}
