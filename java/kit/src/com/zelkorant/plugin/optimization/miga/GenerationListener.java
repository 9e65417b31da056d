package com.zelkorant.plugin.optimization.miga;

/**
 * Sees each generation once, in order, on the thread that runs the optimisation, right after
 * the generation's designs have been evaluated. An exception thrown here ends the run with an
 * {@link OptimizationException}; calling {@link StopSignal#stop()} here stops it cleanly.
 */
@FunctionalInterface
public interface GenerationListener {
    /**
     * Called once per generation, in order.
     *
     * @param generation the generation just evaluated
     */
    void onGeneration(Generation generation);
}
