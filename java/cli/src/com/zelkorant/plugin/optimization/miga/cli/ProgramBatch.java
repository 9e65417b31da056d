package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.Designs;
import java.time.Duration;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.BooleanSupplier;

/**
 * A generation of the user's program, in any of its three modes: the designs go in calls (one
 * design each per design and in server mode, up to --batch-size in batch mode), --threads calls
 * at a time, each value at its design's place, so that the values do not depend on the threads.
 *
 * <p>The run learns of its end from {@link Designs#isStopping()}: Ctrl-C, SIGTERM or a spent
 * time limit end the programs under way at once, and the run drops the generation and keeps
 * the ones before it. In the first generation, which a time limit of the kit lets finish, the
 * command's own clock ends the programs when the limit is spent, and the run fails with a
 * message, having no generation to report. The first failure that ends the run ends the other
 * programs under way.
 */
final class ProgramBatch implements BatchObjective {
    /** One call: the values of designs {@code from} to {@code to - 1}, or a failure of the call as a whole. */
    interface Call {
        void evaluate(int call, int calls, int from, int to, Designs designs, double[] values, BooleanSupplier ending);
    }

    /** The threads that run the calls; idle ones end after a while. */
    private static final ExecutorService THREADS = Executors.newCachedThreadPool(runnable -> {
        Thread thread = new Thread(runnable, "ozv-miga-program");
        thread.setDaemon(true);
        return thread;
    });

    private final Call call;
    private final int threads;
    private final int callSize;
    private final FailurePolicy policy;
    private final Duration timeLimit;
    private final long start = System.nanoTime();
    /** Whether a generation has had its values: the kit's own time limit watches the run from then on. */
    private volatile boolean evaluatedOne;

    private ProgramBatch(Call call, int threads, int callSize, FailurePolicy policy, Duration timeLimit) {
        this.call = call;
        this.threads = threads;
        this.callSize = callSize;
        this.policy = policy;
        this.timeLimit = timeLimit;
    }

    /** A design per call, for per-design and server mode. */
    static ProgramBatch perDesign(ProgramTask task, int threads, FailurePolicy policy, Duration timeLimit) {
        return new ProgramBatch((c, calls, from, to, designs, values, ending) ->
                values[from] = task.evaluate(designs.copy(from), ending), threads, 1, policy, timeLimit);
    }

    /**
     * Server mode: each thread takes a few designs at a time, sent to its copy of the program
     * at once, about four takes per thread a generation and at most {@value #MOST_SENT} designs.
     */
    static ProgramBatch servers(ServerObjective servers, int threads, FailurePolicy policy, Duration timeLimit) {
        return new ProgramBatch((c, calls, from, to, designs, values, ending) -> servers.evaluate(designs::copy, from, to,
                values, ending, failure -> policy.recorded(failure, 1)), threads, 0, policy, timeLimit);
    }

    /** The most designs a thread sends its server at once. */
    static final int MOST_SENT = 32;

    /** Calls of up to {@code size} designs of a batch command. */
    static ProgramBatch batches(BatchCommand command, int threads, int size, FailurePolicy policy, Duration timeLimit) {
        return new ProgramBatch((c, calls, from, to, designs, values, ending) -> command.evaluate(
                new BatchCommand.Call(designs.generation(), c + 1, calls, from, to), designs::copy, values, ending),
                threads, size, policy, timeLimit);
    }

    @Override
    public double[] evaluate(Designs designs) {
        Generation generation = new Generation(designs);
        int workers = Math.min(threads, generation.calls);
        CountDownLatch done = new CountDownLatch(workers);
        for (int w = 0; w < workers; w++) {
            THREADS.execute(() -> {
                try {
                    generation.work();
                } finally {
                    done.countDown();
                }
            });
        }
        boolean interrupted = false;
        while (true) {
            try {
                done.await();
                break;
            } catch (InterruptedException e) {
                // The run's thread interrupted: the run is ending, which isStopping answers.
                interrupted = true;
                generation.halt = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        if (generation.overTime) {
            throw new CommandObjective.Failure("the time limit of " + OptimizeCommand.seconds(timeLimit)
                    + " ran out before the first generation ended: no generation to report (a longer --time-limit "
                    + "lets at least one generation finish)", List.of(), true);
        }
        if (generation.failure instanceof RuntimeException runtime) throw runtime;
        if (generation.failure instanceof Error error) throw error;
        evaluatedOne = true;
        return generation.values;
    }

    /** One generation's calls and what came of them. */
    private final class Generation {
        final Designs designs;
        final int calls;
        final double[] values;
        final AtomicInteger next = new AtomicInteger();
        volatile boolean halt;
        volatile boolean overTime;
        Throwable failure;  // guarded by this
        final BooleanSupplier ending;

        final int size;

        Generation(Designs designs) {
            this.designs = designs;
            this.size = callSize > 0 ? callSize
                    : Math.max(1, Math.min(MOST_SENT, designs.count() / Math.max(1, threads * 4)));
            this.calls = (int) ((designs.count() + (long) size - 1) / size);
            this.values = new double[designs.count()];
            Arrays.fill(values, Double.NaN);
            this.ending = () -> halt || designs.isStopping() || overTime();
        }

        /** Whether the time limit is spent in the first generation, which the kit's own check lets finish. */
        private boolean overTime() {
            if (timeLimit == null || designs.generation() != 1 || evaluatedOne) return false;
            if (System.nanoTime() - start < timeLimit.toNanos()) return false;
            overTime = true;
            return true;
        }

        void work() {
            while (!ending.getAsBoolean()) {
                int c = next.getAndIncrement();
                if (c >= calls) return;
                int from = c * size;
                int to = (int) Math.min(designs.count(), (long) from + size);
                try {
                    try {
                        call.evaluate(c, calls, from, to, designs, values, ending);
                    } catch (CommandObjective.Failure failure) {
                        if (ending.getAsBoolean()) return;
                        double nan = policy.recorded(failure, to - from);
                        Arrays.fill(values, from, to, nan);
                    }
                } catch (RuntimeException | Error t) {
                    fail(t);
                    return;
                }
            }
        }

        private synchronized void fail(Throwable t) {
            halt = true;
            if (failure == null) failure = t;
        }
    }
}
