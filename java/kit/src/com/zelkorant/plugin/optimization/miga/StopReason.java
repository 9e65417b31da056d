package com.zelkorant.plugin.optimization.miga;

/** Why a run ended. */
public enum StopReason {
    /** Every generation ran. */
    COMPLETED,
    /** The best value reached the target of {@link Limits#byTarget}. */
    TARGET_REACHED,
    /** The time budget of {@link Limits#byTime} was used up. */
    TIME_LIMIT,
    /** The next generation would have gone beyond the budget of {@link Limits#byEvaluations}. */
    EVALUATION_LIMIT,
    /** The best value stopped improving ({@link Limits#bySteadyFitness}). */
    STEADY_FITNESS,
    /** The run's {@link StopSignal} was stopped. */
    CANCELLED,
    /** The thread running the optimisation was interrupted. */
    INTERRUPTED,
    /** A {@link StopRule} of the user's own held; {@link Result#stopRule()} names it. */
    RULE
}
