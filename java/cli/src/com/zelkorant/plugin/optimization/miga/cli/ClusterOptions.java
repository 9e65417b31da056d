package com.zelkorant.plugin.optimization.miga.cli;

import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** The cluster: evaluating on the other ranks of an MPI job. */
final class ClusterOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--mpi",
            description = "Evaluate on the other ranks of an MPI job: start the command on N ranks with mpirun or "
                    + "srun; rank 0 optimises, the others evaluate. Results equal a local run's.")
    boolean mpi;

    /** Refuses the local settings that an MPI job has no use for. */
    void validate(AlgorithmOptions algorithm) {
        if (mpi && algorithm.threads > 1)
            throw OptionChecks.invalid(commandSpec, "--threads", algorithm.threads,
                    "applies to a local run; with --mpi the other ranks evaluate");
    }
}
