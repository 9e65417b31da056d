package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Limits;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import java.time.Duration;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** The rules that end a run before its last generation: time, target, stall and evaluations. */
final class StoppingOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--time-limit", paramLabel = "TIME", converter = OptionConverters.DurationConverter.class,
            description = "Stop a run after this long: seconds, or a number with ms, s, m or h, e.g. 500ms, 30s, 2m "
                    + "(default: none).")
    Duration timeLimit;

    @Option(names = "--target", paramLabel = "VALUE",
            description = "Stop a run once its best value is at or below VALUE; --runs and --compare count the runs "
                    + "that reached it and give the median of the evaluations they took, and --compare names the value "
                    + "that the most runs reached, the fastest of those first (default: none).")
    Double target;

    @Option(names = "--stall", paramLabel = "N",
            description = "Stop a run after N generations without an improvement of more than --stall-tolerance "
                    + "(default: none).")
    Integer stall;

    @Option(names = "--stall-tolerance", paramLabel = "X", defaultValue = "0",
            description = "Smallest improvement that counts for --stall (default: ${DEFAULT-VALUE}).")
    double stallTolerance;

    @Option(names = "--max-evaluations", paramLabel = "N",
            description = "Stop a run after this many evaluations, counted at the end of a generation (default: none).")
    Long maxEvaluations;

    /** Checks the rules' values. */
    void validate() {
        if (target != null && !Double.isFinite(target))
            throw OptionChecks.invalid(commandSpec, "--target", target, "is not a finite number, such as 0 or 0.01");
        if (stall != null) OptionChecks.atLeast(commandSpec, "--stall", stall, 1);
        if (Double.isNaN(stallTolerance))
            throw OptionChecks.invalid(commandSpec, "--stall-tolerance", stallTolerance,
                    "is not a number: it must be a number of at least 0");
        if (stallTolerance < 0.0)
            throw OptionChecks.invalid(commandSpec, "--stall-tolerance", stallTolerance, "is below 0");
        if (maxEvaluations != null && maxEvaluations < 1)
            throw OptionChecks.invalid(commandSpec, "--max-evaluations", maxEvaluations, "is below the least value 1");
    }

    /** Puts the rules that were given on a run's builder. */
    void apply(Optimizer.Builder builder) {
        if (timeLimit != null) builder.limit(Limits.byTime(timeLimit));
        if (target != null) builder.limit(Limits.byTarget(target));
        if (stall != null) builder.limit(Limits.bySteadyFitness(stall, stallTolerance));
        if (maxEvaluations != null) builder.limit(Limits.byEvaluations(maxEvaluations));
    }
}
