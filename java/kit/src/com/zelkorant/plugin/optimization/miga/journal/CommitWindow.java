package com.zelkorant.plugin.optimization.miga.journal;

import java.time.Duration;

/**
 * When a journal commits: once the evaluation time of the generations not yet committed reaches
 * the window, and at once for a generation whose own evaluation took the window or longer. A
 * window of zero commits every generation. So a process killed between two commits has lost
 * completed generations worth less than the window of evaluation, and the one under way.
 */
final class CommitWindow {
    private final long windowNanos;
    private long uncommittedNanos;

    CommitWindow(Duration window) {
        // A window beyond what nanoseconds in a long hold (292 years) is one that never fills.
        this.windowNanos = window.compareTo(Duration.ofNanos(Long.MAX_VALUE)) >= 0 ? Long.MAX_VALUE : window.toNanos();
    }

    /**
     * Counts a generation that took {@code evaluationNanos} to evaluate.
     *
     * @return whether it is to be committed, with every generation before it, before the run goes on
     */
    boolean commitAfter(long evaluationNanos) {
        uncommittedNanos += Math.max(0, evaluationNanos);
        if (windowNanos > 0 && evaluationNanos < windowNanos && uncommittedNanos < windowNanos) return false;
        uncommittedNanos = 0;
        return true;
    }
}
