package com.zelkorant.plugin.optimization.miga.cli;

import java.util.function.BooleanSupplier;

/**
 * One evaluation of the user's program for one design, in per-design or in server mode: the
 * value, or NaN once {@code ending} answers true (the program under way is then ended at
 * once); a failure is thrown as {@link CommandObjective.Failure}.
 */
interface ProgramTask {
    /**
     * @param design the design's values
     * @param ending polled while the program runs: true once the run is ending
     * @return the program's value, or NaN when the run ended first
     */
    double evaluate(double[] design, BooleanSupplier ending);
}
