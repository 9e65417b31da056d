package com.zelkorant.plugin.optimization.miga;

import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CancellationException;
import java.util.concurrent.Executor;
import java.util.function.DoubleSupplier;

/**
 * The state of one run: the random stream, the evaluation of each generation, the best so far,
 * the history, the listeners and the stop checks. Everything here happens on the thread that
 * called {@link Optimizer#run()}, inside the library's callbacks; only the objective's calls may
 * run elsewhere.
 */
final class Run implements Designs.StopCheck {
    /** Thrown from evaluateGeneration to end a first stage that stops extending, by the library's abort route. */
    private static final class StageEnd extends RuntimeException {
        private static final long serialVersionUID = 1L;

        StageEnd() {
            super("stage ends", null, false, false);
        }
    }

    /** Thrown from evaluateGeneration to end the native run by the library's abort route. */
    static final class Stop extends RuntimeException {
        private static final long serialVersionUID = 1L;
        final transient Run run;
        final StopReason reason;
        /** The name of the rule that stopped the run; null for a signal or an interrupt. */
        final String rule;

        Stop(Run run, StopReason reason, String rule) {
            super("run stopped: " + reason, null, false, false);
            this.run = run;
            this.reason = reason;
            this.rule = rule;
        }
    }

    /** The run's own stream for the library's randomNumber calls; null when the library draws the seed's stream. */
    final DoubleSupplier random;
    /** Shared with the library when it draws the stream itself; null otherwise. */
    final StopFlag stopFlag;
    private final Optimizer settings;
    private final Executor executor;
    /** Stopped by the user's signal or by the run's own canceller. */
    private final StopSignal signal;
    private final int batchSize;
    private final int variableCount;
    private final List<Generation> history = new ArrayList<>();
    /** What stop rules see: a user's rule must not change the books. */
    private final List<Generation> historyView = java.util.Collections.unmodifiableList(history);
    /** The thread that runs the optimisation: Run is made on it, just before it executes. */
    private final Thread runner = Thread.currentThread();
    /** The smallest budget of the run's time limits, in nanoseconds; Long.MAX_VALUE for none. */
    private final long timeBudgetNanos;
    /** Generations whose evaluation has returned to the library; read by other threads. */
    private volatile int generationsDone;
    private long start;
    private Duration elapsed = Duration.ZERO;
    private long evaluations;
    private double[] bestDesign;
    private double bestValue = Double.NaN;
    private StopReason stopReason;
    private String stopRule;
    /** The design that the library itself returned after the run's last stage. */
    double[] libraryBest;
    /** The journal, or null. */
    private final RunRecord record;
    /** Values of the designs seen so far, by their bits, when the run caches evaluations; else null. */
    private final EvaluationCache cache;
    private int journalGenerations;
    private long objectiveCalls;
    /** Generations of each stage, in order; one entry for a single-stage run. Set anew once an extending stage 1 ends. */
    private List<Integer> plan;
    /** The schedule of the stages. */
    private final ZoomSchedule schedule;
    /** The generation from which the extending stage 1 may end, or 0 when the stage under way does not extend. */
    private int extendableFrom;
    /** The stages begun so far, with the intervals each ran on. */
    private final List<Stage> stages = new ArrayList<>();
    /** The stage under way, from 1, and the run's generation that ends it. */
    private int stage;
    private int stageEnd;
    /** The stage whose generation holds the best design; 0 while there is none. */
    private int bestStage;
    /** The designs and values of the stage's last generation, for the next stage's intervals. */
    private double[] lastDesigns;
    private double[] lastValues;

    Run(Optimizer settings, Executor executor, StopSignal signal, RunRecord record) {
        this.settings = settings;
        this.executor = executor;
        this.signal = signal;
        this.record = record;
        this.random = settings.random;
        this.stopFlag = settings.random == null ? new StopFlag() : null;
        this.variableCount = settings.problem.variableCount();
        this.batchSize = settings.islands * settings.populationSize;
        this.cache = settings.cacheEvaluations ? new EvaluationCache(variableCount) : null;
        this.plan = settings.stagePlan();
        this.schedule = settings.effectiveSchedule();
        long budget = Long.MAX_VALUE;
        for (StopRule rule : settings.rules) {
            if (rule instanceof Limits.ByTime byTime) budget = Math.min(budget, byTime.budget().toNanos());
        }
        this.timeBudgetNanos = budget;
    }

    void execute() {
        MIGA host = new MIGA(this);
        StopWatch.Watched watched = stopFlag == null ? null : new StopWatch.Watched() {
            @Override
            public StopReason dueStop() {
                return Run.this.dueStop();
            }

            @Override
            public StopFlag flag() {
                return stopFlag;
            }
        };
        start = System.nanoTime();
        try {
            if (watched != null) StopWatch.watch(watched);
            runStages(host);
            stopReason = StopReason.COMPLETED;
        } catch (Stop stop) {
            if (stop.run != this) throw stop;
            stopReason = stop.reason;
            stopRule = stop.rule;
        } catch (CancellationException flagged) {
            // The library saw the stop flag between two callbacks.
            if (stopFlag == null || stopFlag.reason() == null) throw flagged;
            stopReason = stopFlag.reason();
            if (stopReason == StopReason.TIME_LIMIT) stopRule = spentTimeLimit();
        } finally {
            elapsed = Duration.ofNanos(System.nanoTime() - start);
            if (watched != null) StopWatch.release(watched);
        }
    }

    /**
     * The stages in turn, each one native call on the intervals that the step from the stage
     * before gives; a single-stage run is the one call on the problem as given.
     */
    private void runStages(MIGA host) {
        Problem problem = settings.problem;
        double[] originalLower = problem.lowerBounds();
        double[] originalUpper = problem.upperBounds();
        int[] bits = problem.bits();
        double[] lower = originalLower;
        double[] upper = originalUpper;
        boolean noBest = false;
        int first = 1;
        for (int k = 0; k < plan.size(); k++) {
            // A stop that came due during the last generation of the stage before ends the run
            // here, before the next stage makes its islands.
            if (k > 0) stopIfDue();
            int generations = plan.get(k);
            boolean extending = k == 0 && plan.size() > 1 && schedule.extendsFirstStage();
            // An extending stage 1 asks the library for its longest and ends itself sooner.
            if (extending) generations = schedule.longestFirstStage(settings.generations);
            extendableFrom = extending ? plan.get(0) : 0;
            stage = k + 1;
            stageEnd = first + generations - 1;
            long stageSeed = ZoomSchedule.stageSeed(settings.seed, stage);
            stages.add(new Stage(stage, first, generations, stageSeed, lower, upper));
            if (record != null) record.stageBegins(stage, first, generations);
            lastValues = null;
            try {
                libraryBest = callLibrary(host, stageSeed, lower, upper, bits, generations);
            } catch (StageEnd end) {
                // The run goes on with the next stage; the library's own best is not needed.
            } catch (IllegalStateException e) {
                // The library finds no best when no fitness of the stage exceeded
                // -Double.MAX_VALUE; the kit's own best still stands if some value was a
                // number (an infinite one). After a stage's last generation nothing else
                // throws this.
                if (history.size() != stageEnd) throw e;
                noBest = true;
            }
            if (extending) {
                int ran = history.size();
                List<Integer> next = new ArrayList<>(List.of(ran));
                next.addAll(schedule.splitAfter(settings.generations, ran));
                plan = List.copyOf(next);
                stages.set(0, new Stage(1, 1, ran, stageSeed, lower, upper));
                extendableFrom = 0;
                generations = ran;
            }
            if (stage < plan.size() && lastValues != null) {
                ZoomStep.Bounds next = ZoomStep.next(originalLower, originalUpper, bits, lower, upper, lastDesigns,
                        lastValues, settings.goal, bestDesign);
                lower = next.lower();
                upper = next.upper();
            }
            first += generations;
        }
        if (bestDesign == null && noBest)
            // Said once: the library's own message says the same in its terms.
            throw new IllegalStateException("no design got a value that is a number in " + settings.generations
                    + (settings.generations == 1 ? " generation" : " generations"));
    }

    /** Ends the run, as a stop between two generations does, when the stop flag is set or a stop is due. */
    private void stopIfDue() {
        StopReason due = stopFlag != null && stopFlag.reason() != null ? stopFlag.reason() : dueStop();
        if (due != null) throw new Stop(this, due, due == StopReason.TIME_LIMIT ? spentTimeLimit() : null);
    }

    /**
     * One native call: on the library's own stream of the stage's seed, its islands on the run's
     * island threads, or on the run's supplier, one upcall a draw.
     */
    private double[] callLibrary(MIGA host, long stageSeed, double[] lower, double[] upper, int[] bits,
            int generations) {
        if (random == null)
            return host.executeMIGASeededParallel(stageSeed, stopFlag.buffer, settings.islandThreads, variableCount,
                    lower, upper, bits, settings.populationSize, settings.islands, settings.crossoverRate,
                    settings.mutationRate, settings.migrationRate, settings.migrationInterval, generations,
                    settings.eliteSize, settings.relativeTournamentSize);
        return host.executeMIGA(variableCount, lower, upper, bits, settings.populationSize, settings.islands,
                settings.crossoverRate, settings.mutationRate, settings.migrationRate, settings.migrationInterval,
                generations, settings.eliteSize, settings.relativeTournamentSize);
    }

    /**
     * Why the run should stop now, as the stop watch and a batch objective's
     * {@link Designs#isStopping()} see it from any thread: the stop signal, an interrupt of the
     * running thread, or a time budget spent once a generation is done (a time limit keeps at
     * least one generation, as its rule does).
     */
    @Override
    public StopReason dueStop() {
        if (signal.isStopped()) return StopReason.CANCELLED;
        if (runner.isInterrupted()) return StopReason.INTERRUPTED;
        if (generationsDone > 0 && System.nanoTime() - start >= timeBudgetNanos) return StopReason.TIME_LIMIT;
        return null;
    }

    /** The name of the first time limit whose budget is spent, as the stop watch or a batch objective found it. */
    private String spentTimeLimit() {
        long elapsedNanos = System.nanoTime() - start;
        for (StopRule rule : settings.rules) {
            if (rule instanceof Limits.ByTime byTime && elapsedNanos >= byTime.budget().toNanos()) return rule.name();
        }
        return null;
    }

    Result result() {
        return new Result(bestDesign, bestValue, history.size(), evaluations, elapsed, stopReason, history,
                journalGenerations, objectiveCalls, stopRule, bestStage, stages);
    }

    /** The library's callback: evaluates one generation, keeps the books, and may stop the run. */
    double[] evaluateGeneration(double[] designs) {
        checkSignals();
        int number = history.size() + 1;
        if (designs.length != batchSize * variableCount)
            throw new IllegalStateException("the library sent " + designs.length + " values for " + batchSize
                    + " designs of " + variableCount + " variables");
        Designs view = new Designs(designs, batchSize, variableCount, settings.populationSize, number, this);
        double[] values = record == null ? null : record.replay(number, designs);
        if (values != null) {
            journalGenerations++;
            if (cache != null) cache.putAll(designs, values);
        } else {
            values = cache == null ? evaluate(view, number)
                    : cache.evaluate(designs, batchSize, number, this, this::evaluate);
            // Durable before the library, the listeners or a stop rule see the values: a run
            // that dies from here on has this generation.
            if (record != null) record.commit(number, designs, values);
        }

        Goal goal = settings.goal;
        double batchBest = Double.NaN;
        int batchBestIndex = -1;
        double[] islandBests = new double[settings.islands];
        java.util.Arrays.fill(islandBests, Double.NaN);
        for (int i = 0; i < batchSize; i++) {
            double value = values[i];
            if (Double.isNaN(value)) continue;
            int island = i / settings.populationSize;
            if (Double.isNaN(islandBests[island]) || goal.better(value, islandBests[island])) islandBests[island] = value;
            if (batchBestIndex < 0 || goal.better(value, batchBest)) {
                batchBest = value;
                batchBestIndex = i;
            }
        }
        if (batchBestIndex >= 0 && (bestDesign == null || goal.better(batchBest, bestValue))) {
            bestValue = batchBest;
            bestDesign = view.copy(batchBestIndex);
            bestStage = stage;
        }
        evaluations += batchSize;
        Generation generation = new Generation(number, evaluations, batchBest, bestValue, bestDesign,
                Duration.ofNanos(System.nanoTime() - start), islandBests, stage);
        history.add(generation);
        boolean endsEarly = extendableFrom > 0 && number >= extendableFrom && number < stageEnd
                && !StageExtension.stillFalling(historyView, settings.generations, goal);
        if ((number == stageEnd || endsEarly) && stage < plan.size()) {
            lastDesigns = designs.clone();
            lastValues = values.clone();
        }
        for (GenerationListener listener : settings.listeners) {
            try {
                listener.onGeneration(generation);
            } catch (RuntimeException e) {
                throw new OptimizationException("a generation listener failed in generation " + number, e);
            }
        }
        if (number < settings.generations) {
            checkSignals();
            for (StopRule rule : settings.rules) checkRule(rule, number);
        }

        generationsDone++;
        if (endsEarly) throw new StageEnd();
        double[] fitness = new double[batchSize];
        for (int i = 0; i < batchSize; i++) fitness[i] = goal.fitness(values[i]);
        return fitness;
    }

    /** Hands every design of {@code designs} to the objective; returns their values. */
    private double[] evaluate(Designs designs, int number) {
        int count = designs.count();
        objectiveCalls += count;
        if (settings.batchObjective != null) {
            double[] values;
            try {
                values = settings.batchObjective.evaluate(designs);
            } catch (RuntimeException e) {
                // A batch objective that saw its run ending (by isStopping, or the stop signal
                // or an interrupt itself) may end its batch by throwing: the run then stops as
                // it would between designs.
                stopIfSeen(designs);
                checkSignals();
                throw new OptimizationException("the objective failed in generation " + number, e);
            }
            stopIfSeen(designs);
            if (values == null || values.length != count)
                throw new OptimizationException("the batch objective returned "
                        + (values == null ? "null" : values.length + " values") + " for " + count
                        + " designs in generation " + number, null);
            // A batch objective that saw the stop signal or an interrupt may return before every
            // design has its value: that generation is dropped, as with the run's own threads.
            checkSignals();
            return values.clone();
        }
        double[] values = new double[count];
        if (executor != null) {
            ParallelEvaluation.evaluate(executor, settings.tasks, settings.callerJoins, settings.designObjective,
                    designs, values, signal, number);
            checkSignals();
            return values;
        }
        for (int i = 0; i < count; i++) {
            checkSignals();
            try {
                values[i] = settings.designObjective.evaluate(designs.copy(i));
            } catch (RuntimeException e) {
                throw new OptimizationException("the objective failed on design " + i + " of generation " + number, e);
            }
        }
        return values;
    }

    /**
     * Ends the run, dropping the batch, once its objective has heard from
     * {@link Designs#isStopping()} that the run is ending: its values may be missing.
     */
    private void stopIfSeen(Designs designs) {
        StopReason seen = designs.seenStop();
        if (seen != null) throw new Stop(this, seen, seen == StopReason.TIME_LIMIT ? spentTimeLimit() : null);
    }

    private void checkSignals() {
        if (signal.isStopped()) throw new Stop(this, StopReason.CANCELLED, null);
        if (Thread.currentThread().isInterrupted()) throw new Stop(this, StopReason.INTERRUPTED, null);
    }

    /** A rule is the user's code: what it throws or answers wrongly ends the run as a failure. */
    private void checkRule(StopRule rule, int number) {
        StopReason reason;
        String name;
        try {
            if (!rule.holds(historyView, batchSize, settings.goal)) return;
            reason = rule.reason();
            name = rule.name();
        } catch (RuntimeException e) {
            throw new OptimizationException("a stop rule failed in generation " + number, e);
        }
        if (reason == null || reason == StopReason.COMPLETED)
            throw new OptimizationException("stop rule " + name + " gave the reason " + reason
                    + " in generation " + number + "; a rule must give the reason of an early stop", null);
        throw new Stop(this, reason, name == null ? "unnamed stop rule" : name);
    }
}
