package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopReason;
import java.io.PrintStream;
import java.util.Locale;
import java.util.StringJoiner;

/** What the command prints for people: the settings, the result or the table, and the optimum. */
final class Report {
    private final OptimizeCommand command;
    private final PrintStream out;

    Report(OptimizeCommand command, PrintStream out) {
        this.command = command;
        this.out = out;
    }

    void header(Experiment experiment) {
        OptimizeCommand c = command;
        AlgorithmOptions algorithm = c.algorithmOptions;
        int runs = c.experimentOptions.runs;
        String seeds = runs == 1 ? "seed " + algorithm.seed : "seeds " + algorithm.seed + ".." + (algorithm.seed + runs - 1);
        String domain = c.variables() != null ? "(" + String.join(", ", c.variableNames()) + ")"
                : "[" + Numbers.compact(c.lowerBound()) + ", " + Numbers.compact(c.upperBound()) + "]";
        out.printf(Locale.ROOT, "%s in %s on %s: %s of %d, %s, %s%n",
                c.objectiveLabel(), count(c.problemOptions.dimensions, c.commandWords() != null ? "variable" : "dimension"),
                domain, count(algorithm.islands, "island"), algorithm.population,
                count(algorithm.generations, "generation"), seeds);
        String setting = experiment.comparedSetting();
        if (setting != null) {
            StringJoiner values = new StringJoiner(", ");
            for (Experiment.Variant v : experiment.variants) values.add(v.value());
            out.printf(Locale.ROOT, "comparing %s = %s%n", setting, values);
        }
    }

    void results(Experiment experiment) {
        if (!experiment.repeated()) {
            single(experiment.groups.get(0).trials().get(0).result(), experiment);
            return;
        }
        if (experiment.cancelled()) {
            int reported = 0;
            for (Experiment.Group group : experiment.groups) reported += group.trials().size();
            out.printf(Locale.ROOT, "cancelled: %d of %d runs reported, the rest skipped%n", reported,
                    experiment.total());
        }
        String setting = experiment.comparedSetting();
        if (setting == null) {
            Experiment.Group group = experiment.groups.get(0);
            runTable(group);
            int first = Math.max("runs".length(), String.valueOf(group.trials().size()).length());
            boolean targets = group.variant().settings().stoppingOptions.target != null;
            summaryHeader("runs", first, targets);
            summaryRow(String.valueOf(group.trials().size()), group, first, targets);
            callsLine(experiment);
            optimumLine("median best value", group.summary().median(), command);
        } else {
            int first = setting.length();
            boolean targets = false;
            for (Experiment.Group group : experiment.groups) {
                first = Math.max(first, group.variant().value().length());
                targets |= group.variant().settings().stoppingOptions.target != null;
            }
            summaryHeader(setting, first, targets);
            Experiment.Group bestGroup = experiment.groups.get(0);
            for (Experiment.Group group : experiment.groups) {
                summaryRow(group.variant().value(), group, first, targets);
                if (group.summary().median() < bestGroup.summary().median()) bestGroup = group;
            }
            if (targets) fastestLine(experiment.groups, setting);
            callsLine(experiment);
            optimumLine("lowest median best value, with " + bestGroup.label(setting) + ",",
                    bestGroup.summary().median(), bestGroup.variant().settings());
        }
    }

    private void single(Result result, Experiment experiment) {
        out.printf(Locale.ROOT, "%s: %s%s, %s, %.3f s%n", stopText(result.stopReason()),
                count(result.generations(), "generation"), stagesText(result), count(result.evaluations(), "evaluation"),
                result.elapsed().toNanos() / 1e9);
        callsLine(experiment);
        out.println("best design: " + design(result.bestDesign(), command));
        optimumLine("best value", result.bestValue(), command);
    }

    private void runTable(Experiment.Group group) {
        out.printf(Locale.ROOT, "%8s  %15s  %11s  %11s  %s%n", "seed", "best value", "generations", "evaluations", "stop");
        for (Experiment.Trial t : group.trials()) {
            Result r = t.result();
            out.printf(Locale.ROOT, "%8d  %s  %11d  %11d  %s%n", t.seed(), Numbers.table(r.bestValue()),
                    r.generations(), r.evaluations(), stopText(r.stopReason()));
        }
    }

    /**
     * The header of the summary table: every column two spaces from the last, its title over its
     * right edge; with a target, the median evaluations to reach it last.
     */
    private void summaryHeader(String first, int firstWidth, boolean targets) {
        out.printf(Locale.ROOT, "%-" + firstWidth + "s  %15s  %15s  %15s  %15s  %15s  %s%n", first, "median",
                "lower quartile", "upper quartile", "min", "max",
                targets ? "reached target  " + TO_TARGET : "reached target");
    }

    private static final String TO_TARGET = "median evaluations to target";

    private void summaryRow(String first, Experiment.Group group, int firstWidth, boolean targets) {
        Summary s = group.summary();
        int reached = group.reachedTarget();
        String reachedText = reached < 0 ? "-" : reached + " of " + group.trials().size();
        if (targets) {
            double evaluations = group.medianEvaluationsToTarget();
            reachedText = String.format(Locale.ROOT, "%-14s  %" + TO_TARGET.length() + "s", reachedText,
                    Double.isNaN(evaluations) ? "-" : Numbers.compact(evaluations));
        }
        out.printf(Locale.ROOT, "%-" + firstWidth + "s  %s  %s  %s  %s  %s  %s%n", first, Numbers.table(s.median()),
                Numbers.table(s.lowerQuartile()), Numbers.table(s.upperQuartile()), Numbers.table(s.min()),
                Numbers.table(s.max()), reachedText);
    }

    /**
     * The value of --compare that reaches the target best: the most runs reaching it, then the
     * fewest evaluations to it (their median), or a line that no run reached it.
     */
    private void fastestLine(java.util.List<Experiment.Group> groups, String setting) {
        Experiment.Group fastest = null;
        for (Experiment.Group group : groups) {
            if (group.reachedTarget() <= 0) continue;
            if (fastest == null || group.reachedTarget() > fastest.reachedTarget()
                    || group.reachedTarget() == fastest.reachedTarget()
                            && group.medianEvaluationsToTarget() < fastest.medianEvaluationsToTarget())
                fastest = group;
        }
        if (fastest == null) {
            out.println("no run reached the target");
            return;
        }
        out.printf(Locale.ROOT, "fastest to the target %s, with %s: a median of %s evaluations, reached by %d of %d runs%n",
                Numbers.compact(fastest.variant().settings().stoppingOptions.target), fastest.label(setting),
                Numbers.compact(fastest.medianEvaluationsToTarget()), fastest.reachedTarget(), fastest.trials().size());
    }

    /**
     * With --cache: how many evaluations called the objective, the others answered by the cache
     * or replayed from the journal. Without it, a resumed run prints what the uninterrupted one did.
     */
    private void callsLine(Experiment experiment) {
        if (!command.journalOptions.cache) return;
        out.printf(Locale.ROOT, "objective calls: %d of %s%n", experiment.objectiveCalls(),
                count(experiment.evaluations(), "evaluation"));
    }

    /** The last line of a run without options: how to see the search, which it did not draw. */
    void plotHint() {
        out.println("to see how the search converged: ./run --plot convergence.svg (or .png)");
    }

    /** The last line: the value found, beside the known optimum of a test function. */
    private void optimumLine(String what, double value, OptimizeCommand settings) {
        if (settings.commandWords() != null) {
            out.printf(Locale.ROOT, "%s %s%n", what, Numbers.compact(value));
            return;
        }
        TestFunction function = settings.objectiveOptions.function;
        out.printf(Locale.ROOT, "%s %s; known optimum of %s: %s at %s, %s above it%n", what, Numbers.compact(value),
                function.label(), Numbers.compact(function.optimumValue()), function.optimumText(),
                Numbers.compact(value - function.optimumValue()));
    }

    /** Of a run in several stages: how many, and the one whose generation found the best. */
    static String stagesText(Result result) {
        int planned = result.stages().size();
        if (planned <= 1 && result.bestStage() <= 1) return "";
        return " in " + count(planned, "stage") + (result.bestStage() > 0 ? " (best found in stage " + result.bestStage() + ")" : "");
    }

    /** A count and its noun, e.g. "1 generation" or "200 generations". */
    static String count(long n, String noun) {
        return n + " " + noun + (n == 1 ? "" : "s");
    }

    private static String design(double[] design, OptimizeCommand settings) {
        StringJoiner joiner = new StringJoiner(", ", "(", ")");
        if (design == null) return "none";
        boolean named = settings.variables() != null;
        for (int i = 0; i < design.length; i++)
            joiner.add((named ? settings.variableNames().get(i) + "=" : "") + Numbers.compact(design[i]));
        return joiner.toString();
    }

    /** The reason a run ended, in words. */
    static String stopText(StopReason reason) {
        return switch (reason) {
            case COMPLETED -> "completed";
            case TARGET_REACHED -> "target reached";
            case TIME_LIMIT -> "time limit";
            case EVALUATION_LIMIT -> "evaluation limit";
            case STEADY_FITNESS -> "stalled";
            case CANCELLED -> "cancelled";
            case INTERRUPTED -> "interrupted";
            case RULE -> "stop rule";
        };
    }
}
