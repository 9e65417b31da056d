package com.zelkorant.plugin.optimization.miga;

import java.util.List;

/**
 * A rule that ends a run before its last generation. {@link Limits} makes the usual ones; any
 * class may implement it too. Rules are checked after each generation but the last, in the
 * order they were given, on the thread that runs the optimisation; the first that holds stops
 * the run with its {@link #reason()}, and the {@link Result} names it ({@link Result#stopRule()}).
 * The rules of {@link Limits} keep no state, so one rule may serve any number of runs at once; a
 * rule of your own that keeps state should be made per run.
 *
 * <pre>{@code
 * record BelowAtIsland(double value) implements StopRule {
 *     public boolean holds(List<Generation> history, int batchSize, Goal goal) {
 *         for (double best : history.get(history.size() - 1).islandBests()) if (best < value) return true;
 *         return false;
 *     }
 * }
 * }</pre>
 *
 * A rule that throws ends the run with an {@link OptimizationException} whose cause is what it threw.
 */
public interface StopRule {
    /**
     * Whether the run stops after the latest generation, given every generation so far.
     *
     * @param history    the evaluated generations, the latest last; never empty
     * @param batchSize  designs per generation
     * @param goal       the run's goal
     * @return true to stop the run now
     */
    boolean holds(List<Generation> history, int batchSize, Goal goal);

    /**
     * The reason a run stopped by this rule reports; {@link StopReason#RULE} unless the rule
     * says otherwise. It must be a reason for an early stop, not {@link StopReason#COMPLETED}.
     *
     * @return the reason, never null
     */
    default StopReason reason() {
        return StopReason.RULE;
    }

    /**
     * The rule's name, which a {@link Result} stopped by it reports. By default the simple name
     * of the rule's class; a lambda or an anonymous class, which has none, is called
     * {@code "unnamed stop rule"}.
     *
     * @return the name, never null
     */
    default String name() {
        Class<?> type = getClass();
        if (type.isAnonymousClass() || type.isSynthetic() || type.isHidden()) return "unnamed stop rule";
        return type.getSimpleName();
    }
}
