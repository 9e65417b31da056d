package com.zelkorant.plugin.optimization.miga.mpi;

import java.time.Duration;

/**
 * A worker rank sent nothing for longer than the cluster's deadline while it held a design. The
 * cluster cannot end that rank's work cleanly, so closing it afterwards aborts the whole job.
 */
public class WorkerTimeoutException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    /** The silent worker's rank. */
    private final int rank;
    /** The silent worker's host name. */
    private final String host;
    /** The design it held, by its index in its generation's batch. */
    private final int design;
    /** The generation of that design. */
    private final int generation;

    WorkerTimeoutException(int rank, String host, int design, int generation, Duration deadline) {
        super("rank " + rank + " (host " + host + ") sent nothing for longer than the deadline of "
                + deadline.toMillis() + " ms while evaluating design " + design + " of generation " + generation);
        this.rank = rank;
        this.host = host;
        this.design = design;
        this.generation = generation;
    }

    /**
     * The worker that fell silent.
     *
     * @return its rank in the job
     */
    public int rank() {
        return rank;
    }

    /**
     * Where that worker ran.
     *
     * @return the worker's host name, as MPI names it ("unknown" if it had not said yet)
     */
    public String host() {
        return host;
    }

    /**
     * The design that worker held.
     *
     * @return the design's index in its generation's batch
     */
    public int design() {
        return design;
    }

    /**
     * The generation of that design.
     *
     * @return the generation's number, counted from 1
     */
    public int generation() {
        return generation;
    }
}
