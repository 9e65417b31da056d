package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.Stage;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.StringJoiner;

/**
 * The settings and the results as one JSON object: "settings", the function's "optimum", and
 * "result" for a single run, "runs" and "summary" for --runs, or "compare" with one group per
 * value. Numbers JSON cannot hold (NaN, infinities) are null.
 */
final class JsonReport {
    private JsonReport() {}

    static void write(OutputStream out, Experiment experiment) throws IOException {
        out.write((render(experiment) + "\n").getBytes(StandardCharsets.UTF_8));
    }

    static String render(Experiment experiment) {
        OptimizeCommand c = experiment.command;
        Obj root = new Obj();
        root.put("settings", settings(c));
        root.put("optimum", optimum(c));
        String setting = experiment.comparedSetting();
        if (!experiment.repeated()) {
            Experiment.Trial trial = experiment.groups.get(0).trials().get(0);
            root.put("result", trial(trial, c));
        } else if (setting == null) {
            Experiment.Group group = experiment.groups.get(0);
            root.put("runs", trials(group));
            root.put("summary", summary(group));
        } else {
            StringJoiner groups = new StringJoiner(", ", "[", "]");
            for (Experiment.Group group : experiment.groups) {
                groups.add(new Obj().put("value", str(group.variant().value()))
                        .put("settings", settings(group.variant().settings()))
                        .put("optimum", optimum(group.variant().settings()))
                        .put("runs", trials(group)).put("summary", summary(group)).toString());
            }
            root.put("compare", new Obj().put("setting", str(setting)).put("groups", groups.toString()).toString());
        }
        return root.toString();
    }

    private static String settings(OptimizeCommand c) {
        return new Obj()
                .put(c.commandWords() != null ? "command" : "function", c.commandWords() != null
                        ? strings(c.commandWords()) : str(c.objectiveOptions.function.label()))
                .put("variables", variables(c))
                .put("dimensions", Integer.toString(c.problemOptions.dimensions))
                .put("bits", Integer.toString(c.problemOptions.bits))
                .put("lower", c.variables() != null ? "null" : num(c.lowerBound()))
                .put("upper", c.variables() != null ? "null" : num(c.upperBound()))
                .put("islands", Integer.toString(c.algorithmOptions.islands))
                .put("population", Integer.toString(c.algorithmOptions.population))
                .put("generations", Integer.toString(c.algorithmOptions.generations))
                .put("stageGenerations", c.stagePlan().toString())
                .put("crossover", num(c.algorithmOptions.crossover))
                .put("mutation", num(c.mutationRate()))
                .put("migrationRate", num(c.algorithmOptions.migrationRate))
                .put("migrationInterval", Integer.toString(c.algorithmOptions.migrationInterval))
                .put("elite", Integer.toString(c.algorithmOptions.elite))
                .put("tournament", num(c.algorithmOptions.tournament))
                .put("seed", Long.toString(c.algorithmOptions.seed))
                .put("runs", Integer.toString(c.experimentOptions.runs))
                .put("threads", Integer.toString(c.algorithmOptions.threads))
                .put("jobs", Integer.toString(c.experimentOptions.jobs))
                .put("timeLimitSeconds", c.stoppingOptions.timeLimit == null ? "null" : num(c.stoppingOptions.timeLimit.toNanos() / 1e9))
                .put("target", c.stoppingOptions.target == null ? "null" : num(c.stoppingOptions.target))
                .put("stall", c.stoppingOptions.stall == null ? "null" : Integer.toString(c.stoppingOptions.stall))
                .put("stallTolerance", num(c.stoppingOptions.stallTolerance))
                .put("maxEvaluations", c.stoppingOptions.maxEvaluations == null ? "null" : Long.toString(c.stoppingOptions.maxEvaluations))
                .put("evalTimeoutSeconds", c.objectiveOptions.evalTimeout == null ? "null" : num(c.objectiveOptions.evalTimeout.toNanos() / 1e9))
                .put("onFailure", c.commandWords() == null ? "null" : str(c.objectiveOptions.onFailure.toString()))
                .put("cache", Boolean.toString(c.journalOptions.cache))
                .put("journal", c.journalOptions.journal == null ? "null" : str(c.journalOptions.journal.getPath()))
                .put("label", c.journalOptions.label == null ? "null" : str(c.journalOptions.label))
                .toString();
    }

    /** The variables by name, with their bounds and bits. */
    private static String variables(OptimizeCommand c) {
        StringJoiner joiner = new StringJoiner(", ", "[", "]");
        List<String> names = c.variableNames();
        for (int i = 0; i < names.size(); i++) {
            DesignVariables.Variable v = c.variables() != null ? c.variables().get(i) : null;
            joiner.add(new Obj().put("name", str(names.get(i)))
                    .put("lower", num(v != null ? v.lower() : c.lowerBound()))
                    .put("upper", num(v != null ? v.upper() : c.upperBound()))
                    .put("bits", Integer.toString(v != null ? v.bits() : c.problemOptions.bits)).toString());
        }
        return joiner.toString();
    }

    private static String byName(double[] design, List<String> names) {
        if (design == null) return "null";
        Obj o = new Obj();
        for (int i = 0; i < design.length; i++) o.put(names.get(i), num(design[i]));
        return o.toString();
    }

    private static String strings(List<String> values) {
        StringJoiner joiner = new StringJoiner(", ", "[", "]");
        for (String v : values) joiner.add(str(v));
        return joiner.toString();
    }

    /** The known optimum of the settings' function in their dimensions; null for a program. */
    private static String optimum(OptimizeCommand c) {
        if (c.commandWords() != null) return "null";
        return new Obj().put("value", num(c.objectiveOptions.function.optimumValue()))
                .put("design", array(c.objectiveOptions.function.optimum(c.problemOptions.dimensions))).toString();
    }

    private static String trials(Experiment.Group group) {
        StringJoiner runs = new StringJoiner(", ", "[", "]");
        for (Experiment.Trial t : group.trials()) runs.add(trial(t, group.variant().settings()));
        return runs.toString();
    }

    private static String trial(Experiment.Trial t, OptimizeCommand settings) {
        Result r = t.result();
        long toTarget = t.evaluationsToTarget(settings.stoppingOptions.target);
        return new Obj()
                .put("seed", Long.toString(t.seed()))
                .put("bestValue", num(r.bestValue()))
                .put("bestDesign", array(r.bestDesign()))
                .put("bestDesignByName", byName(r.bestDesign(), settings.variableNames()))
                .put("generations", Integer.toString(r.generations()))
                .put("evaluations", Long.toString(r.evaluations()))
                // with --cache alone, so that a replayed run's file is the first run's
                .putIf(settings.journalOptions.cache, "objectiveCalls", Long.toString(t.objectiveCalls()))
                .put("evaluationsToTarget", toTarget < 0 ? "null" : Long.toString(toTarget))
                .put("elapsedSeconds", num(r.elapsed().toNanos() / 1e9))
                .put("stopReason", str(r.stopReason().name().toLowerCase(java.util.Locale.ROOT)))
                .put("bestStage", Integer.toString(r.bestStage()))
                .put("stages", stages(r))
                .toString();
    }

    /** Each stage the run began: its generations and the intervals it searched. */
    private static String stages(Result r) {
        StringJoiner joiner = new StringJoiner(", ", "[", "]");
        for (Stage stage : r.stages()) {
            joiner.add(new Obj().put("stage", Integer.toString(stage.number()))
                    .put("firstGeneration", Integer.toString(stage.firstGeneration()))
                    .put("generations", Integer.toString(stage.generations()))
                    .put("lower", array(stage.lowerBounds())).put("upper", array(stage.upperBounds())).toString());
        }
        return joiner.toString();
    }

    private static String summary(Experiment.Group group) {
        Summary s = group.summary();
        int reached = group.reachedTarget();
        return new Obj()
                .put("median", num(s.median()))
                .put("lowerQuartile", num(s.lowerQuartile()))
                .put("upperQuartile", num(s.upperQuartile()))
                .put("min", num(s.min()))
                .put("max", num(s.max()))
                .put("reachedTarget", reached < 0 ? "null" : Integer.toString(reached))
                .put("medianEvaluationsToTarget", num(group.medianEvaluationsToTarget()))
                .putIf(group.variant().settings().journalOptions.cache, "objectiveCalls", Long.toString(group.trials().stream()
                        .mapToLong(Experiment.Trial::objectiveCalls).sum()))
                .toString();
    }

    private static String num(double value) {
        return Numbers.json(value);
    }

    private static String array(double[] values) {
        StringJoiner joiner = new StringJoiner(", ", "[", "]");
        if (values != null) for (double v : values) joiner.add(num(v));
        return joiner.toString();
    }

    /** A JSON string literal. */
    static String str(String text) {
        StringBuilder b = new StringBuilder("\"");
        for (char ch : text.toCharArray()) {
            switch (ch) {
                case '"' -> b.append("\\\"");
                case '\\' -> b.append("\\\\");
                case '\n' -> b.append("\\n");
                case '\r' -> b.append("\\r");
                case '\t' -> b.append("\\t");
                default -> {
                    if (ch < 0x20) b.append(String.format("\\u%04x", (int) ch));
                    else b.append(ch);
                }
            }
        }
        return b.append('"').toString();
    }

    /** A JSON object whose values are already rendered JSON. */
    private static final class Obj {
        private final StringJoiner fields = new StringJoiner(", ", "{", "}");

        Obj put(String name, String json) {
            fields.add(str(name) + ": " + json);
            return this;
        }

        Obj putIf(boolean wanted, String name, String json) {
            return wanted ? put(name, json) : this;
        }

        @Override
        public String toString() {
            return fields.toString();
        }
    }
}
