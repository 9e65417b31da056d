package com.zelkorant.plugin.optimization.miga;

/**
 * A rule that ends a run before its last generation; made by {@link Limits}. Rules are checked
 * after each generation but the last, in the order they were given; the first that holds
 * stops the run with its reason. A rule keeps no state, so one rule may serve any number of
 * runs at once.
 */
public sealed interface StopRule permits Limits.ByTime, Limits.ByEvaluations, Limits.ByTarget, Limits.BySteadyFitness {
    /**
     * Whether the run stops after {@code latest}, given every generation so far.
     *
     * @param history    the evaluated generations, the latest last
     * @param batchSize  designs per generation
     * @param goal       the run's goal
     * @return true to stop the run now
     */
    boolean holds(java.util.List<Generation> history, int batchSize, Goal goal);

    /**
     * The reason a run stopped by this rule reports.
     *
     * @return the reason
     */
    StopReason reason();
}
