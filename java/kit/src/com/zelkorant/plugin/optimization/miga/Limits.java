package com.zelkorant.plugin.optimization.miga;

import java.time.Duration;
import java.util.List;

/** The stop rules. Each factory checks its arguments at once. */
public final class Limits {
    private Limits() {
    }

    /**
     * Stop after the first generation that ends once {@code budget} has passed since the start.
     * On the seed's stream, once the first generation is done, the run also stops within a few
     * milliseconds of the budget wherever the library is, dropping the generation under way;
     * on either stream a batch objective that polls {@link Designs#isStopping()} hears of the
     * spent budget and may end its batch, which the run then drops.
     *
     * <p>A per-design objective is never interrupted: the run does not stop a design's
     * evaluation under way, since Java code cannot be ended safely from outside, so a design
     * that takes long delays the stop by as much. An objective whose evaluations must end when
     * the budget is spent (a program that may hang, say) is a batch objective that polls
     * {@link Designs#isStopping()} and ends its own work.
     *
     * @param budget the time a run may take, positive
     * @return the rule
     * @throws IllegalArgumentException if {@code budget} is null, zero or negative
     */
    public static StopRule byTime(Duration budget) {
        if (budget == null || budget.isNegative() || budget.isZero())
            throw new IllegalArgumentException("time budget must be positive, got " + budget);
        return new ByTime(budget);
    }

    /**
     * Stop rather than go beyond {@code budget} evaluations: the run ends after the last
     * generation that fits into the budget (the first generation always runs).
     *
     * @param budget the evaluations a run may make, at least 1
     * @return the rule
     * @throws IllegalArgumentException if {@code budget} is below 1
     */
    public static StopRule byEvaluations(long budget) {
        if (budget < 1) throw new IllegalArgumentException("evaluation budget must be at least 1, got " + budget);
        return new ByEvaluations(budget);
    }

    /**
     * Stop once the best value reaches {@code target}: at most it when minimising, at least it
     * when maximising.
     *
     * @param target the value that is good enough
     * @return the rule
     * @throws IllegalArgumentException if {@code target} is NaN
     */
    public static StopRule byTarget(double target) {
        if (Double.isNaN(target)) throw new IllegalArgumentException("target must be a number, got NaN");
        return new ByTarget(target);
    }

    /**
     * Stop once the best value has improved by no more than {@code tolerance} over the last
     * {@code generations} generations: after generation g, when the best so far at g is not
     * better than the best so far at g − {@code generations} by more than {@code tolerance}.
     *
     * @param generations the generations over which the best must improve, at least 1
     * @param tolerance the improvement that does not count, at least 0
     * @return the rule
     * @throws IllegalArgumentException if {@code generations} is below 1 or {@code tolerance}
     *         is negative or NaN
     */
    public static StopRule bySteadyFitness(int generations, double tolerance) {
        if (generations < 1)
            throw new IllegalArgumentException("steady generations must be at least 1, got " + generations);
        if (!(tolerance >= 0)) throw new IllegalArgumentException("tolerance must be at least 0, got " + tolerance);
        return new BySteadyFitness(generations, tolerance);
    }

    record ByTime(Duration budget) implements StopRule {
        @Override
        public boolean holds(List<Generation> history, int batchSize, Goal goal) {
            return history.get(history.size() - 1).elapsed().compareTo(budget) >= 0;
        }

        @Override
        public String name() {
            return "byTime(" + budget + ")";
        }

        @Override
        public StopReason reason() {
            return StopReason.TIME_LIMIT;
        }
    }

    record ByEvaluations(long budget) implements StopRule {
        @Override
        public boolean holds(List<Generation> history, int batchSize, Goal goal) {
            return history.get(history.size() - 1).evaluations() + batchSize > budget;
        }

        @Override
        public String name() {
            return "byEvaluations(" + budget + ")";
        }

        @Override
        public StopReason reason() {
            return StopReason.EVALUATION_LIMIT;
        }
    }

    record ByTarget(double target) implements StopRule {
        @Override
        public boolean holds(List<Generation> history, int batchSize, Goal goal) {
            double best = history.get(history.size() - 1).bestSoFar();
            return goal == Goal.MINIMIZE ? best <= target : best >= target;
        }

        @Override
        public String name() {
            return "byTarget(" + target + ")";
        }

        @Override
        public StopReason reason() {
            return StopReason.TARGET_REACHED;
        }
    }

    record BySteadyFitness(int generations, double tolerance) implements StopRule {
        @Override
        public boolean holds(List<Generation> history, int batchSize, Goal goal) {
            int latest = history.size() - 1;
            if (latest < generations) return false;
            double before = history.get(latest - generations).bestSoFar();
            double now = history.get(latest).bestSoFar();
            if (Double.isNaN(now)) return false;
            if (Double.isNaN(before)) return false;
            double improvement = goal == Goal.MINIMIZE ? before - now : now - before;
            // An infinite best that stays infinite has nowhere to improve (inf - inf is NaN).
            return !(improvement > tolerance);
        }

        @Override
        public String name() {
            return "bySteadyFitness(" + generations + ", " + tolerance + ")";
        }

        @Override
        public StopReason reason() {
            return StopReason.STEADY_FITNESS;
        }
    }
}
