package com.zelkorant.plugin.optimization.miga.cli;

import java.io.PrintStream;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * What a failed evaluation of the user's program does (--on-failure): end the run with its
 * failure, or give NaN and go on, saying the failures of the first few designs on standard
 * error and counting every design so recorded, over every run that shares the count. A failure
 * marked as fatal ends the run in either mode.
 */
final class FailurePolicy {
    private static final int QUOTED_FAILURES = 3;

    private final boolean failureIsNaN;
    private final PrintStream err;
    private final AtomicInteger failures;

    /**
     * @param failureIsNaN whether a failed evaluation gives NaN instead of failing the run
     * @param err          where failures recorded as NaN are reported
     * @param failures     counts the designs recorded as NaN, over every run that shares it
     */
    FailurePolicy(boolean failureIsNaN, PrintStream err, AtomicInteger failures) {
        this.failureIsNaN = failureIsNaN;
        this.err = err;
        this.failures = failures;
    }

    /** Whether failures are recorded as NaN. */
    boolean recordsNaN() {
        return failureIsNaN;
    }

    /**
     * NaN for a failure of {@code designs} designs, said on standard error if it is among the
     * first few; throws the failure itself when failures end the run, or when it is fatal.
     */
    double recorded(CommandObjective.Failure failure, int designs) {
        if (!failureIsNaN || failure.fatal) throw failure;
        // The designs recorded before this failure, over every run that shares the count.
        int before = failures.getAndAdd(designs);
        if (before < QUOTED_FAILURES) {
            synchronized (err) {
                err.println(ProgramName.get() + ": recorded as NaN: " + failure.getMessage());
                for (String line : failure.stderr) err.println("  | " + line);
                if (before + designs >= QUOTED_FAILURES)
                    err.println(ProgramName.get() + ": further failures are recorded as NaN without a message");
            }
        }
        return Double.NaN;
    }
}
