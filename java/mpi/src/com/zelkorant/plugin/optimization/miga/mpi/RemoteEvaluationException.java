package com.zelkorant.plugin.optimization.miga.mpi;

/**
 * The objective threw on a worker rank. Names the design, its generation, the rank and its host,
 * and carries what the worker's exception said as text: its class, its message and its stack.
 */
public class RemoteEvaluationException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    /** The design's index in its generation's batch. */
    private final int design;
    /** The generation of the batch. */
    private final int generation;
    /** The worker's rank. */
    private final int rank;
    /** The worker's host name. */
    private final String host;
    /** The class name of the worker's exception. */
    private final String remoteClass;
    /** The worker's exception's message, or null. */
    private final String remoteMessage;
    /** The worker's exception's stack trace as text. */
    private final String remoteStackTrace;

    RemoteEvaluationException(int design, int generation, int rank, String host, String remoteClass,
            String remoteMessage, String remoteStackTrace) {
        super("design " + design + " of generation " + generation + " failed on rank " + rank + " (host " + host
                + "): " + remoteClass + (remoteMessage == null ? "" : ": " + remoteMessage));
        this.design = design;
        this.generation = generation;
        this.rank = rank;
        this.host = host;
        this.remoteClass = remoteClass;
        this.remoteMessage = remoteMessage;
        this.remoteStackTrace = remoteStackTrace;
    }

    /**
     * The design that failed.
     *
     * @return the design's index in its generation's batch
     */
    public int design() {
        return design;
    }

    /**
     * The generation in which it failed.
     *
     * @return the generation's number, counted from 1
     */
    public int generation() {
        return generation;
    }

    /**
     * The worker that evaluated the design.
     *
     * @return the worker's rank in the job
     */
    public int rank() {
        return rank;
    }

    /**
     * Where that worker ran.
     *
     * @return the worker's host name, as MPI names it
     */
    public String host() {
        return host;
    }

    /**
     * What the objective threw on the worker.
     *
     * @return the class name of that exception
     */
    public String remoteClass() {
        return remoteClass;
    }

    /**
     * What that exception said.
     *
     * @return its message, or null if it had none
     */
    public String remoteMessage() {
        return remoteMessage;
    }

    /**
     * Where that exception came from.
     *
     * @return its stack trace, causes included, as the worker's JVM printed it
     */
    public String remoteStackTrace() {
        return remoteStackTrace;
    }
}
