package com.zelkorant.plugin.optimization.miga.cli;

import java.time.Duration;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/** The options of a run under MPI beside --mpi itself. */
final class MpiOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--worker-timeout", paramLabel = "TIME", converter = OptimizeCommand.DurationConverter.class,
            description = "With --mpi: end the job with an error when a worker rank that holds a design sends "
                    + "nothing for longer than this (a hung or lost node), naming the rank and its host. Give it "
                    + "more than the longest design takes (default: none, rank 0 waits as long as it takes).")
    Duration workerTimeout;

    /** Refuses the options without --mpi, where they would do nothing. */
    void check(boolean mpi) {
        if (!mpi && workerTimeout != null)
            throw new ParameterException(commandSpec.commandLine(), "Invalid value for option '--worker-timeout': '"
                    + commandSpec.commandLine().getParseResult().matchedOption("--worker-timeout").stringValues().get(0)
                    + "' needs --mpi");
    }
}
