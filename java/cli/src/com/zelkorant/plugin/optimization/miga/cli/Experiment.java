package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopReason;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

/**
 * What one command line asks for: every variant (one, or one per --compare value), each run
 * over the same seeds, and the results in that order.
 */
final class Experiment {
    /** The settings of one --compare value; the value is null without --compare. */
    record Variant(String value, OptimizeCommand settings) {}

    /** One run: its seed, its result, and how many of its evaluations called the objective. */
    record Trial(long seed, Result result, long objectiveCalls) {
        /** Evaluations until the best so far was at or below the target; -1 if it never was, or no target. */
        long evaluationsToTarget(Double target) {
            if (target == null) return -1;
            for (Generation g : result.history()) if (g.bestSoFar() <= target) return g.evaluations();
            return -1;
        }
    }

    /** The runs of one variant, seed by seed. */
    record Group(Variant variant, List<Trial> trials) {
        double[] bestValues() {
            return trials.stream().mapToDouble(t -> t.result().bestValue()).toArray();
        }

        Summary summary() {
            return Summary.of(bestValues());
        }

        /** Runs whose best value is at or below the target, or -1 when there is no target. */
        int reachedTarget() {
            Double target = variant.settings().stoppingOptions.target;
            if (target == null) return -1;
            int count = 0;
            for (double value : bestValues()) if (value <= target) count++;
            return count;
        }

        /**
         * The median of the evaluations that the runs which reached the target took to reach it;
         * NaN when none did or there is no target.
         */
        double medianEvaluationsToTarget() {
            Double target = variant.settings().stoppingOptions.target;
            double[] reached = trials.stream().mapToLong(t -> t.evaluationsToTarget(target)).filter(n -> n >= 0)
                    .asDoubleStream().toArray();
            return reached.length == 0 ? Double.NaN : Summary.of(reached).median();
        }

        /** Label of the variant in tables and legends, e.g. population=20. */
        String label(String setting) {
            return setting + "=" + variant.value();
        }

        /**
         * The best so far of every run at each generation: [generation - 1][run]. A run that
         * stopped early keeps its last best value through the later generations.
         */
        double[][] bestSoFarByGeneration() {
            int length = 0;
            for (Trial t : trials) length = Math.max(length, t.result().history().size());
            double[][] values = new double[length][trials.size()];
            for (int r = 0; r < trials.size(); r++) {
                List<Generation> history = trials.get(r).result().history();
                for (int g = 0; g < length; g++) {
                    values[g][r] = history.isEmpty() ? Double.NaN
                            : history.get(Math.min(g, history.size() - 1)).bestSoFar();
                }
            }
            return values;
        }
    }

    final OptimizeCommand command;
    private final String comparedSetting;
    final List<Variant> variants;
    final List<Group> groups = new ArrayList<>();
    private boolean cancelled;

    /** The runs of a command line; comparedSetting is the setting --compare varies, or null. */
    Experiment(OptimizeCommand command, String comparedSetting, List<Variant> variants) {
        this.command = command;
        this.comparedSetting = comparedSetting;
        this.variants = variants;
    }

    /** The setting that --compare varies, or null. */
    String comparedSetting() {
        return comparedSetting;
    }

    /** Whether the stop signal ended a run: the groups then hold the runs up to that one. */
    boolean cancelled() {
        return cancelled;
    }

    /** Designs that reached the objective, over every run reported. */
    long objectiveCalls() {
        return groups.stream().flatMap(g -> g.trials().stream()).mapToLong(Trial::objectiveCalls).sum();
    }

    /** Evaluations of every run reported. */
    long evaluations() {
        return groups.stream().flatMap(g -> g.trials().stream()).mapToLong(t -> t.result().evaluations()).sum();
    }

    /** Runs asked for: every seed of every variant. */
    int total() {
        return variants.size() * command.experimentOptions.runs;
    }

    /** Whether there is more than one run: then files and tables go seed by seed. */
    boolean repeated() {
        return command.experimentOptions.runs > 1 || command.experimentOptions.compare != null;
    }

    List<Long> seeds() {
        List<Long> seeds = new ArrayList<>();
        for (int r = 0; r < command.experimentOptions.runs; r++) seeds.add(command.algorithmOptions.seed + r);
        return seeds;
    }

    /**
     * Performs every run; progress goes to out in the given mode, or nowhere when it is null.
     * Once the stop signal is stopped the current run ends early and the runs after it are
     * skipped; the cancelled run is kept if it finished a generation. With --jobs above 1 the
     * runs go that many at once, and each run's progress is one line when it ends.
     */
    void run(Progress.Mode progress, PrintStream out, StopSignal stop) {
        List<Job> jobs = new ArrayList<>();
        for (Variant variant : variants) {
            for (long runSeed : seeds()) jobs.add(new Job(variant, runSeed, jobs.size() + 1));
        }
        int width = progress == Progress.Mode.BAR ? Progress.columns() : 80;
        int atOnce = command.experimentOptions.jobs;
        Progress.Mode mode = atOnce > 1 && progress == Progress.Mode.BAR ? Progress.Mode.LINES : progress;
        if (atOnce == 1) {
            for (Job job : jobs) {
                job.result = job.run(mode, out, stop, width);
                if (job.result == null || job.result.stopReason() == StopReason.CANCELLED) break;
            }
        } else {
            runAtOnce(jobs, mode, out, stop, width);
        }
        for (Variant variant : variants) {
            List<Trial> trials = new ArrayList<>();
            for (Job job : jobs) {
                if (job.variant != variant) continue;
                if (job.result == null || job.result.stopReason() == StopReason.CANCELLED) cancelled = true;
                if (job.result != null && job.result.generations() > 0)
                    trials.add(new Trial(job.seed, job.result, job.calls.count()));
            }
            if (!trials.isEmpty()) groups.add(new Group(variant, trials));
        }
    }

    /** The runs, --jobs at a time; the first that fails ends the others and the command. */
    private void runAtOnce(List<Job> jobs, Progress.Mode mode, PrintStream out, StopSignal stop, int width) {
        ExecutorService pool = Executors.newFixedThreadPool(Math.min(command.experimentOptions.jobs, jobs.size()));
        try {
            List<Future<Result>> futures = new ArrayList<>();
            for (Job job : jobs) futures.add(pool.submit(() -> job.run(mode, out, stop, width)));
            for (int i = 0; i < jobs.size(); i++) {
                try {
                    jobs.get(i).result = futures.get(i).get();
                } catch (ExecutionException e) {
                    // The other runs end as if cancelled; the command fails with this run's failure.
                    stop.stop();
                    if (e.getCause() instanceof RuntimeException r) throw r;
                    if (e.getCause() instanceof Error r) throw r;
                    throw new IllegalStateException(e.getCause());
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    stop.stop();
                    return;
                }
            }
        } finally {
            pool.shutdown();
        }
    }

    /** One run of the experiment: its variant, seed and place, and its result once it ran (null if skipped). */
    private final class Job {
        final Variant variant;
        final long seed;
        final int number;
        final ObjectiveCalls calls = new ObjectiveCalls();
        Result result;

        Job(Variant variant, long seed, int number) {
            this.variant = variant;
            this.seed = seed;
            this.number = number;
        }

        Result run(Progress.Mode progress, PrintStream out, StopSignal stop, int width) {
            if (stop.isStopped()) return null;
            int total = total();
            String setting = comparedSetting();
            String label = total == 1 ? "" : String.format(Locale.ROOT, "run %d/%d%s seed %d", number, total,
                    setting == null ? "" : " " + setting + "=" + variant.value(), seed);
            Progress listener = progress == null ? null
                    : new Progress(progress, out, label, variant.settings(), total == 1, width);
            Result run = JournalOptions.run(variant.settings().optimizer(seed, listener, stop, calls));
            if (listener != null) listener.finish(run);
            return run;
        }
    }
}
