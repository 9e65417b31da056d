package com.zelkorant.plugin.optimization.miga.cli;

import java.time.Duration;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** The cluster: evaluating on the other ranks of an MPI job, and how long a worker may keep quiet. */
final class ClusterOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--mpi",
            description = "Evaluate on the other ranks of an MPI job: start the command on N ranks with mpirun or "
                    + "srun; rank 0 optimises, the others evaluate. Results equal a local run's. The launcher's own "
                    + "Ctrl-C ends every rank within a second, with the launcher's status; kill -USR1 of the "
                    + "launcher ends the job as Ctrl-C ends a local run.")
    boolean mpi;

    @Option(names = "--worker-timeout", paramLabel = "TIME", converter = OptionConverters.DurationConverter.class,
            description = "With --mpi: end the job with an error when a worker rank that holds a design sends "
                    + "nothing for longer than this (a hung or lost node), naming the rank and its host. Give it "
                    + "more than the longest design takes (default: none, rank 0 waits as long as it takes).")
    Duration workerTimeout;

    /** Refuses the local settings that an MPI job has no use for, and the MPI ones without --mpi. */
    void validate(AlgorithmOptions algorithm) {
        if (mpi && algorithm.threads > 1)
            throw OptionChecks.invalid(commandSpec, "--threads", algorithm.threads,
                    "applies to a local run; with --mpi the other ranks evaluate");
        if (!mpi && workerTimeout != null)
            throw OptionChecks.invalid(commandSpec, "--worker-timeout", commandSpec.commandLine().getParseResult()
                    .matchedOption("--worker-timeout").stringValues().get(0), "needs --mpi");
    }
}
