package com.zelkorant.plugin.optimization.miga;

/**
 * A handle that stops a run from any thread. The run notices it before each design it
 * evaluates and at the end of each generation, and, on the library's own stream (the
 * default), within a few milliseconds wherever the library is, with the reason
 * {@link StopReason#CANCELLED}. A stopped signal stays stopped: a run given one that is
 * already stopped evaluates nothing.
 */
public final class StopSignal {
    private volatile boolean stopped;

    /** Makes a signal that is not stopped. */
    public StopSignal() {
    }

    /** Stops every run that holds this signal; it stays stopped. */
    public void stop() {
        stopped = true;
    }

    /**
     * Whether {@link #stop()} has been called.
     *
     * @return true once stopped
     */
    public boolean isStopped() {
        return stopped;
    }
}
