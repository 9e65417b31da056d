package com.zelkorant.plugin.optimization.miga;

/**
 * A handle that stops a run from any thread. The run notices it before each design it
 * evaluates and at the end of each generation, and, on the library's own stream (the
 * default), within a few milliseconds wherever the library is, with the reason
 * {@link StopReason#CANCELLED}. A stopped signal stays stopped until it is
 * {@link #reset()}: a run given one that is already stopped evaluates nothing, and an
 * {@link Optimizer} whose signal was stopped runs again once the signal is reset.
 */
public final class StopSignal {
    private volatile boolean stopped;
    /** A signal that stops this one too; null for a user's own signal. */
    private final StopSignal outer;

    /** A signal that is not stopped. */
    public StopSignal() {
        this(null);
    }

    /** A run's own signal: stopped by itself or by {@code outer} (which may be null). */
    StopSignal(StopSignal outer) {
        this.outer = outer;
    }

    /** Stops every run that watches this signal, now and until {@link #reset()}. */
    public void stop() {
        stopped = true;
    }

    /**
     * Clears the stop, so that the runs started after it run in full. Reset a signal only once
     * the run it stopped has returned: a run still under way would go on as well.
     */
    public void reset() {
        stopped = false;
    }

    /**
     * Whether {@link #stop()} was called since the signal was made or last reset.
     *
     * @return true when stopped
     */
    public boolean isStopped() {
        return stopped || (outer != null && outer.isStopped());
    }
}
