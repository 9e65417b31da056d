package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopReason;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * What one command line asks for: every variant (one, or one per --compare value), each run
 * over the same seeds, and the results in that order.
 */
final class Experiment {
    /** The settings of one --compare value; the value is null without --compare. */
    record Variant(String value, OptimizeCommand settings) {}

    /** One run: its seed and its result. */
    record Trial(long seed, Result result) {}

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
            Double target = variant.settings().target;
            if (target == null) return -1;
            int count = 0;
            for (double value : bestValues()) if (value <= target) count++;
            return count;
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

    /** Runs asked for: every seed of every variant. */
    int total() {
        return variants.size() * command.runs;
    }

    /** Whether there is more than one run: then files and tables go seed by seed. */
    boolean repeated() {
        return command.runs > 1 || command.compare != null;
    }

    List<Long> seeds() {
        List<Long> seeds = new ArrayList<>();
        for (int r = 0; r < command.runs; r++) seeds.add(command.seed + r);
        return seeds;
    }

    /**
     * Performs every run; progress goes to out in the given mode, or nowhere when it is null.
     * Once the stop signal is stopped the current run ends early and the runs after it are
     * skipped; the cancelled run is kept if it finished a generation.
     */
    void run(Progress.Mode progress, PrintStream out, StopSignal stop) {
        int total = total();
        int started = 0;
        String setting = comparedSetting();
        int width = progress == Progress.Mode.BAR ? Progress.columns() : 80;
        for (Variant variant : variants) {
            if (cancelled) break;
            List<Trial> trials = new ArrayList<>();
            for (long runSeed : seeds()) {
                if (stop.isStopped()) {
                    cancelled = true;
                    break;
                }
                started++;
                String label = total == 1 ? "" : String.format(Locale.ROOT, "run %d/%d%s seed %d", started, total,
                        setting == null ? "" : " " + setting + "=" + variant.value(), runSeed);
                Progress listener = progress == null ? null
                        : new Progress(progress, out, label, variant.settings(), total == 1, width);
                Result result = variant.settings().optimizer(runSeed, listener, stop).run();
                if (listener != null) listener.finish(result);
                if (result.stopReason() == StopReason.CANCELLED) {
                    cancelled = true;
                    if (result.generations() > 0) trials.add(new Trial(runSeed, result));
                    break;
                }
                trials.add(new Trial(runSeed, result));
            }
            if (!trials.isEmpty()) groups.add(new Group(variant, trials));
        }
    }
}
