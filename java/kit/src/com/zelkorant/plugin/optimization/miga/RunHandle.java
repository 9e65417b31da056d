package com.zelkorant.plugin.optimization.miga;

import java.util.concurrent.CompletableFuture;

/**
 * A run started by {@link Optimizer#start()}: a way to stop it from any thread and still get
 * its {@link Result}.
 *
 * <pre>{@code
 * RunHandle handle = Optimizer.minimizing(problem, x -> simulate(x)).start();
 * ...
 * handle.stop();                               // say, the user pressed "stop"
 * Result result = handle.result().join();      // the best of the generations that ran
 * System.out.println(result.stopReason());     // CANCELLED
 * }</pre>
 *
 * {@link #stop()} stops the run as a {@link StopSignal} does: within the generation under way,
 * which is dropped, and the run's result keeps the best design of the generations before it,
 * with the reason {@link StopReason#CANCELLED}. Unlike cancelling the future of
 * {@link Optimizer#runAsync()}, stopping loses nothing.
 */
public final class RunHandle {
    private final CompletableFuture<Result> result;
    private final StopSignal signal;

    RunHandle(CompletableFuture<Result> result, StopSignal signal) {
        this.result = result;
        this.signal = signal;
    }

    /**
     * Asks the run to stop, and returns at once; the run ends within the generation under way
     * and its {@link #result()} completes normally. Stopping a run that has ended does nothing.
     */
    public void stop() {
        signal.stop();
    }

    /**
     * The run's result to come. The future completes normally with the run's {@link Result},
     * after {@link #stop()} too (then {@link Result#stoppedEarly() stopped early} with the reason
     * {@link StopReason#CANCELLED}), or exceptionally with what {@link Optimizer#run()} would
     * throw. Each call returns a future of its own: completing or cancelling it leaves the run
     * and every other caller's future as they are; only {@link #stop()} stops the run.
     *
     * @return a future of the run's result
     */
    public CompletableFuture<Result> result() {
        return result.copy();
    }

    /**
     * Whether the run has ended, by completing, by a stop or by a failure.
     *
     * @return true once {@link #result()} is complete
     */
    public boolean isDone() {
        return result.isDone();
    }
}
