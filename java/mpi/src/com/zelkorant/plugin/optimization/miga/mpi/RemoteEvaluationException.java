package com.zelkorant.plugin.optimization.miga.mpi;

/**
 * The objective threw on a worker rank. Names the design, its generation, the rank and its host,
 * and carries what the worker's exception said as text: its class, its message and its stack.
 */
public class RemoteEvaluationException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    private final int design;
    private final int generation;
    private final int rank;
    private final String host;
    private final String remoteClass;
    private final String remoteMessage;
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

    /** The design's index in its generation's batch. */
    public int design() {
        return design;
    }

    /** The generation, counted from 1 for each evaluator. */
    public int generation() {
        return generation;
    }

    public int rank() {
        return rank;
    }

    public String host() {
        return host;
    }

    /** The class name of the exception that the objective threw on the worker. */
    public String remoteClass() {
        return remoteClass;
    }

    /** Its message, or null. */
    public String remoteMessage() {
        return remoteMessage;
    }

    /** Its stack trace, causes included, as the worker's JVM printed it. */
    public String remoteStackTrace() {
        return remoteStackTrace;
    }
}
