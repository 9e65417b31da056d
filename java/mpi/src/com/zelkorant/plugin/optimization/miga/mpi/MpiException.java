package com.zelkorant.plugin.optimization.miga.mpi;

/** A call of the MPI library failed, or the MPI binding could not be used; the message says which and why. */
public class MpiException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /**
     * A failure described by its message alone.
     *
     * @param message  what failed and why
     */
    public MpiException(String message) {
        super(message);
    }

    /**
     * A failure with the exception that caused it.
     *
     * @param message  what failed and why
     * @param cause    the exception behind it, or null
     */
    public MpiException(String message, Throwable cause) {
        super(message, cause);
    }
}
