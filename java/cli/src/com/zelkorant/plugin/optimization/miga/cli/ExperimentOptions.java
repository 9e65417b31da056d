package com.zelkorant.plugin.optimization.miga.cli;

import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** The experiment: the seeds a setting runs over (--runs), the values compared (--compare), and runs at once. */
final class ExperimentOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--runs", paramLabel = "N", defaultValue = "1",
            description = "Repeat the run over N seeds and print the median, quartiles, minimum and maximum of the "
                    + "best values (default: ${DEFAULT-VALUE}).")
    int runs;

    @Option(names = "--jobs", paramLabel = "N", defaultValue = "1",
            description = "Runs of --runs and --compare that go at once, at most " + OptionChecks.MAX_THREADS
                    + "; the tables and files do not depend on it, and each run's progress is a line when it ends "
                    + "(default: ${DEFAULT-VALUE}).")
    int jobs;

    @Option(names = "--compare", paramLabel = "SETTING=V1,V2,...",
            description = "Run every value of one setting over the same seeds and print one row per value. SETTING "
                    + "is an option above without its dashes, e.g.%n  --compare 'population=20,50,100'")
    String compare;

    /** Checks the number of runs and of runs at once. */
    void validate() {
        OptionChecks.atLeast(commandSpec, "--runs", runs, 1);
        OptionChecks.atLeast(commandSpec, "--jobs", jobs, 1);
        OptionChecks.atMost(commandSpec, "--jobs", jobs, OptionChecks.MAX_THREADS);
    }

    /** The comparison that --compare asks for, or null. */
    Comparison comparison() {
        return compare == null ? null : Comparison.parse(compare, commandSpec.commandLine());
    }
}
