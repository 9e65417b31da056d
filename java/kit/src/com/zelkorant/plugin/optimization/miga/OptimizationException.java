package com.zelkorant.plugin.optimization.miga;

/**
 * A run that the objective or a listener ended by failing. The cause is the exception that the
 * user's code threw; no result is returned.
 */
public class OptimizationException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /**
     * Makes the exception.
     *
     * @param message what failed
     * @param cause   the exception that the user's code threw
     */
    public OptimizationException(String message, Throwable cause) {
        super(message, cause);
    }
}
