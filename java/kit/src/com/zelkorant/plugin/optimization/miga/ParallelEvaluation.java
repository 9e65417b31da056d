package com.zelkorant.plugin.optimization.miga;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.Executor;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Evaluates one generation's designs on an executor, and on the calling thread too when it
 * takes part. Workers take the next design in turn, so
 * slow designs do not hold up the others, and each value lands at its design's index: the
 * values are the same, bit for bit, as a sequential evaluation gives. The calling thread waits
 * until every worker has finished. A failing design, a stop signal or an interrupt of the
 * calling thread makes the workers stop taking designs.
 */
final class ParallelEvaluation {
    private final DesignObjective objective;
    private final Designs designs;
    private final double[] values;
    private final StopSignal signal;
    private final AtomicInteger next = new AtomicInteger();
    private volatile boolean halt;
    private Throwable failure;
    private int failedDesign = -1;

    private ParallelEvaluation(DesignObjective objective, Designs designs, double[] values, StopSignal signal) {
        this.objective = objective;
        this.designs = designs;
        this.values = values;
        this.signal = signal;
    }

    /**
     * Fills {@code values}; returns early, with some values missing, when stopped or
     * interrupted (the interrupt status stays set). Once every worker has stopped, throws
     * {@link OptimizationException} when a design failed with an exception, or that design's
     * {@link Error} itself, as a sequential evaluation would.
     */
    static void evaluate(Executor executor, int tasks, boolean callerJoins, DesignObjective objective, Designs designs,
            double[] values, StopSignal signal, int generation) {
        ParallelEvaluation evaluation = new ParallelEvaluation(objective, designs, values, signal);
        int workers = Math.max(1, Math.min(tasks, designs.count()));
        int submitted = callerJoins ? workers - 1 : workers;
        CountDownLatch done = new CountDownLatch(workers);
        for (int w = 0; w < submitted; w++) {
            try {
                executor.execute(() -> evaluation.work(done, false));
            } catch (RuntimeException rejected) {
                evaluation.fail(-1, rejected);
                for (int rest = w; rest < submitted; rest++) done.countDown();
                break;
            }
        }
        if (callerJoins) evaluation.work(done, true);
        // Managed, so that a run started on a fork-join pool's worker (a task of the common pool
        // that runs with parallel(), say) lets the pool start a spare thread for the tasks queued
        // behind it instead of blocking the worker they wait for.
        ForkJoinPool.ManagedBlocker workersDone = new ForkJoinPool.ManagedBlocker() {
            @Override
            public boolean block() throws InterruptedException {
                done.await();
                return true;
            }

            @Override
            public boolean isReleasable() {
                return done.getCount() == 0;
            }
        };
        boolean interrupted = false;
        while (true) {
            try {
                ForkJoinPool.managedBlock(workersDone);
                break;
            } catch (InterruptedException e) {
                interrupted = true;
                evaluation.halt = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        synchronized (evaluation) {
            if (evaluation.failure instanceof Error error) throw error;
            if (evaluation.failure != null) {
                String what = evaluation.failedDesign < 0 ? "the executor refused the evaluation"
                        : "the objective failed on design " + evaluation.failedDesign;
                throw new OptimizationException(what + " of generation " + generation, evaluation.failure);
            }
        }
    }

    /** One worker's loop; the calling thread, when it takes part, also watches its interrupt status. */
    private void work(CountDownLatch done, boolean caller) {
        int i = -1;
        try {
            while (!halt && (signal == null || !signal.isStopped())) {
                if (caller && Thread.currentThread().isInterrupted()) {
                    halt = true;
                    break;
                }
                i = next.getAndIncrement();
                if (i >= designs.count()) break;
                values[i] = objective.evaluate(designs.copy(i));
            }
        } catch (Throwable t) {
            fail(i, t);
        } finally {
            done.countDown();
        }
    }

    private synchronized void fail(int design, Throwable t) {
        halt = true;
        if (failure == null) {
            failure = t;
            failedDesign = design;
        }
    }
}
