package com.zelkorant.plugin.optimization.miga;

/**
 * The function to optimise, a whole generation at a time: every design of every island in one
 * call, on the thread that runs the optimisation. This is the seam for vectorised code and for
 * handing designs to other machines (an executor service, a batch scheduler, a cluster).
 */
@FunctionalInterface
public interface BatchObjective {
    /**
     * One objective value per design, in the order of {@code designs}: an array of exactly
     * {@code designs.count()} values. NaN is allowed and never counts as best.
     *
     * @param designs every design of the generation, valid only during this call
     * @return one value per design, in the order of {@code designs}
     */
    double[] evaluate(Designs designs);
}
