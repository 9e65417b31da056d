package com.zelkorant.plugin.optimization.miga.mpi;

import com.zelkorant.plugin.optimization.miga.Designs;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.nio.charset.StandardCharsets;
import java.time.Duration;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.concurrent.CancellationException;
import java.util.concurrent.locks.LockSupport;

/**
 * Rank 0's side: hands each batch's designs to the workers, a few in flight per worker, the next
 * one to whichever worker answers, and puts each value at its design's index. It waits by
 * polling, so that the run's stop (its signal, an interrupt, a time limit), the evaluator's
 * own signal and the deadline are seen while designs are out.
 * Every MPI call happens on the thread that calls it, one thread at a time.
 */
final class Coordinator {
    /** Pause between polls when nothing has arrived. */
    private static final long IDLE_NANOS = 50_000;

    /** A design handed to a worker and not answered yet. */
    private record Outstanding(long batch, int design, int generation) {}

    /** The batch being evaluated. */
    private static final class Batch {
        final long id;
        final int objective;
        final int generation;
        final Designs designs;
        final double[] values;
        int next;
        int remaining;

        Batch(long id, int objective, int generation, Designs designs, double[] values) {
            this.id = id;
            this.objective = objective;
            this.generation = generation;
            this.designs = designs;
            this.values = values;
            this.remaining = designs.count();
        }
    }

    private final int size;
    private final String[] hosts;
    private final List<ArrayDeque<Outstanding>> outstanding = new ArrayList<>();
    private final long[] lastHeard;
    private final long[] evaluated;
    private final List<Long> sends = new ArrayList<>();
    private final int[] envelope = new int[3];
    private final double[] result = new double[3];
    private int inFlight = 3;
    private Duration deadline;
    private long batches;
    private Batch current;
    private boolean failed;
    /** Workers that have answered the stop with their last message. */
    private int dismissed;
    private WorkerTimeoutException silent;

    Coordinator(int size) {
        this.size = size;
        hosts = new String[size];
        hosts[0] = Binding.processorName();
        lastHeard = new long[size];
        evaluated = new long[size];
        for (int rank = 0; rank < size; rank++) outstanding.add(new ArrayDeque<>());
    }

    void inFlight(int designs) {
        inFlight = designs;
    }

    void deadline(Duration deadline) {
        this.deadline = deadline;
    }

    /** Designs evaluated by each rank so far (rank 0 evaluates none). */
    long[] evaluated() {
        return evaluated.clone();
    }

    /** Whether a design failed or a worker fell silent: the workers then leave with status 1. */
    boolean failed() {
        return failed;
    }

    /** The worker that fell silent past the deadline, or null. */
    WorkerTimeoutException silent() {
        return silent;
    }

    /**
     * Evaluates every design of a batch into values. Once the run is ending
     * ({@link Designs#isStopping()}), the signal is stopped or the thread interrupted (the
     * interrupt status stays set) it throws {@link CancellationException}; the designs still
     * out are answered later and dropped.
     *
     * @throws RemoteEvaluationException the objective threw on a worker
     * @throws WorkerTimeoutException    a worker holding a design sent nothing past the deadline
     */
    void evaluate(int objective, int generation, Designs designs, double[] values, StopSignal signal) {
        if (silent != null) throw silent;
        current = new Batch(++batches, objective, generation, designs, values);
        // Time between batches, when rank 0 listens to no one, does not count against a worker.
        java.util.Arrays.fill(lastHeard, System.nanoTime());
        try {
            for (int rank = 1; rank < size; rank++) fill(rank);
            while (current.remaining > 0) {
                MpiCluster.checkStopped(designs, signal);
                if (!receiveOne()) idle();
            }
        } finally {
            current = null;
        }
    }

    /**
     * Tells every worker to leave with the given status and waits until each has said it is done,
     * dropping the answers still on their way.
     */
    void dismiss(int status) {
        for (int rank = 1; rank < size; rank++) sends.add(Binding.postDoubles(new double[] {status}, 1, rank, Messages.STOP));
        while (dismissed < size - 1) {
            if (!receiveOne()) idle();
        }
        while (!sends.isEmpty()) {
            completeSends();
            if (!sends.isEmpty()) LockSupport.parkNanos(IDLE_NANOS);
        }
    }

    /** Sends the next designs of the batch to one worker until it holds inFlight of them. */
    private void fill(int rank) {
        ArrayDeque<Outstanding> queue = outstanding.get(rank);
        Batch batch = current;
        while (batch != null && queue.size() < inFlight && batch.next < batch.designs.count()) {
            int design = batch.next++;
            int variables = batch.designs.variableCount();
            double[] task = new double[Messages.TASK_HEADER + variables];
            task[0] = batch.id;
            task[1] = batch.objective;
            task[2] = design;
            task[3] = batch.generation;
            for (int v = 0; v < variables; v++) task[Messages.TASK_HEADER + v] = batch.designs.get(design, v);
            if (queue.isEmpty()) lastHeard[rank] = System.nanoTime();
            sends.add(Binding.postDoubles(task, task.length, rank, Messages.TASK));
            queue.add(new Outstanding(batch.id, design, batch.generation));
        }
    }

    /** Handles one message if one has arrived; returns whether one had. */
    private boolean receiveOne() {
        completeSends();
        if (!Binding.probe(envelope)) {
            checkDeadline();
            return false;
        }
        int source = envelope[0];
        int tag = envelope[1];
        int bytes = envelope[2];
        lastHeard[source] = System.nanoTime();
        switch (tag) {
            case Messages.RESULT -> {
                Binding.receiveDoubles(result, 3, source, tag);
                outstanding.get(source).poll();
                evaluated[source]++;
                Batch batch = current;
                if (batch != null && (long) result[0] == batch.id) {
                    batch.values[(int) result[1]] = result[2];
                    batch.remaining--;
                }
                // An answer of a stopped batch frees its place as well: without a new design
                // the worker would sit idle, and the batch wait forever once all were idle.
                fill(source);
            }
            case Messages.FAILURE -> {
                byte[] text = new byte[bytes];
                Binding.receiveBytes(text, source, tag);
                Outstanding failedDesign = outstanding.get(source).poll();
                Messages.Failure failure = Messages.Failure.read(text);
                failed = true;
                if (current != null && failure.batch() == current.id) {
                    throw new RemoteEvaluationException(failure.design(),
                            failedDesign != null ? failedDesign.generation() : current.generation, source,
                            failure.host(), failure.className(), failure.message(), failure.stackTrace());
                }
                fill(source);
            }
            case Messages.HELLO -> {
                byte[] name = new byte[bytes];
                Binding.receiveBytes(name, source, tag);
                hosts[source] = new String(name, StandardCharsets.UTF_8);
            }
            case Messages.DONE -> {
                Binding.receiveDoubles(result, 1, source, tag);
                outstanding.get(source).clear();
                dismissed++;
            }
            default -> {
                // A tag of another program: taken off the line and dropped.
                byte[] unknown = new byte[bytes];
                Binding.receiveBytes(unknown, source, tag);
            }
        }
        return true;
    }

    private void checkDeadline() {
        if (deadline == null) return;
        long now = System.nanoTime();
        for (int rank = 1; rank < size; rank++) {
            Outstanding oldest = outstanding.get(rank).peek();
            if (oldest != null && now - lastHeard[rank] > deadline.toNanos()) {
                failed = true;
                silent = new WorkerTimeoutException(rank, host(rank), oldest.design(), oldest.generation(), deadline);
                throw silent;
            }
        }
    }

    String host(int rank) {
        return hosts[rank] != null ? hosts[rank] : "unknown";
    }

    private void completeSends() {
        for (Iterator<Long> it = sends.iterator(); it.hasNext();) {
            if (Binding.complete(it.next())) it.remove();
        }
    }

    private static void idle() {
        LockSupport.parkNanos(IDLE_NANOS);
    }
}
