package com.zelkorant.plugin.optimization.miga.mpi;

/** A call of the MPI library failed, or the MPI binding could not be used; the message says which and why. */
public class MpiException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public MpiException(String message) {
        super(message);
    }

    public MpiException(String message, Throwable cause) {
        super(message, cause);
    }
}
