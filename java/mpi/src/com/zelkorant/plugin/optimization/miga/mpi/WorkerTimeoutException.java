package com.zelkorant.plugin.optimization.miga.mpi;

import java.time.Duration;

/**
 * A worker rank sent nothing for longer than the cluster's deadline while it held a design. The
 * cluster cannot end that rank's work cleanly, so closing it afterwards aborts the whole job.
 */
public class WorkerTimeoutException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    private final int rank;
    private final int design;
    private final int generation;

    WorkerTimeoutException(int rank, String host, int design, int generation, Duration deadline) {
        super("rank " + rank + " (host " + host + ") sent nothing for longer than the deadline of "
                + deadline.toMillis() + " ms while evaluating design " + design + " of generation " + generation);
        this.rank = rank;
        this.design = design;
        this.generation = generation;
    }

    public int rank() {
        return rank;
    }

    public int design() {
        return design;
    }

    public int generation() {
        return generation;
    }
}
