package com.zelkorant.plugin.optimization.miga.mpi;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import java.nio.charset.StandardCharsets;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.concurrent.locks.LockSupport;
import java.util.concurrent.locks.ReentrantLock;

/**
 * A worker rank's side: evaluates the designs rank 0 sends, in the order they arrive, and
 * answers each with its value or with the objective's exception, until rank 0 says stop. It
 * draws no random number and runs no optimiser.
 *
 * <p>The designs are evaluated on the thread that serves, which makes the MPI calls. While a
 * design is under way a watch thread of the worker looks at the messages every few
 * milliseconds, in the serving thread's stead (MPI's serialized thread level: one thread at a
 * time): when rank 0 says stop then (its run was stopped, say), the serving thread is
 * interrupted, so that an objective that heeds interrupts (a program of the command line's
 * {@code --command} is ended) lets the worker leave at once rather than after the design.
 * Without that thread level the worker leaves after the design.
 */
final class Worker {
    private static final long IDLE_NANOS = 50_000;
    /** How often the watch thread looks at the messages while a design is under way. */
    private static final long WATCH_NANOS = 5_000_000;

    /** What a design's evaluation gives: its value, or what the objective threw. */
    private record Answer(long batch, int design, double value, Throwable thrown) {}

    private final String host;
    private final boolean watched;
    /** Held by whichever thread makes MPI calls and uses the fields below. */
    private final ReentrantLock mpi = new ReentrantLock();
    private final List<Long> sends = new ArrayList<>();
    private final int[] envelope = new int[3];
    private final ArrayDeque<double[]> tasks = new ArrayDeque<>();
    /** The status rank 0 gave with its stop, once it has said stop. */
    private Integer stopStatus;
    private volatile boolean evaluating;
    private long evaluated;

    /**
     * @param host     this worker's host name, which rank 0 hears first
     * @param watched  whether a watch thread may make MPI calls while a design is under way
     *                 (the thread level is serialized or above)
     */
    Worker(String host, boolean watched) {
        this.host = host;
        this.watched = watched;
        sends.add(Binding.postBytes(host.getBytes(StandardCharsets.UTF_8), 0, Messages.HELLO));
    }

    /** Serves until rank 0 stops this worker; returns the exit status rank 0 gave. */
    int serve(List<DesignObjective> objectives) {
        Thread watch = watched ? watch(Thread.currentThread()) : null;
        mpi.lock();
        try {
            while (true) {
                if (receive()) return leave(stopStatus);
                completeSends();
                double[] task = tasks.poll();
                if (task == null) {
                    LockSupport.parkNanos(IDLE_NANOS);
                    continue;
                }
                evaluating = true;
                mpi.unlock();
                Answer answer;
                try {
                    answer = evaluate(objectives, task);
                } finally {
                    mpi.lock();
                    evaluating = false;
                }
                if (stopStatus != null) {
                    // Stopped under way: the design's answer is dropped, the interrupt cleared.
                    Thread.interrupted();
                    return leave(stopStatus);
                }
                answer(answer);
            }
        } finally {
            mpi.unlock();
            if (watch != null) watch.interrupt();
        }
    }

    /**
     * Takes every message that has arrived, so that a stop drops the tasks queued before it;
     * returns whether rank 0 said stop. With the lock held.
     */
    private boolean receive() {
        while (Binding.probe(envelope)) {
            int tag = envelope[1];
            double[] message = new double[Math.max(1, envelope[2] / Double.BYTES)];
            if (tag == Messages.TASK || tag == Messages.STOP) {
                Binding.receiveDoubles(message, envelope[2] / Double.BYTES, envelope[0], tag);
            } else {
                Binding.receiveBytes(new byte[envelope[2]], envelope[0], tag);
                continue;
            }
            if (tag == Messages.STOP) {
                stopStatus = (int) message[0];
                return true;
            }
            tasks.add(message);
        }
        return false;
    }

    /** The watch thread: while a design is under way, a stop interrupts {@code server}. */
    private Thread watch(Thread server) {
        Thread watch = new Thread(() -> {
            while (!Thread.currentThread().isInterrupted()) {
                LockSupport.parkNanos(WATCH_NANOS);
                if (!evaluating || !mpi.tryLock()) continue;
                try {
                    if (evaluating && stopStatus == null && receive()) server.interrupt();
                } finally {
                    mpi.unlock();
                }
            }
        }, "ozv-miga-mpi-watch");
        watch.setDaemon(true);
        watch.start();
        return watch;
    }

    private Answer evaluate(List<DesignObjective> objectives, double[] task) {
        long batch = (long) task[0];
        int objective = (int) task[1];
        int design = (int) task[2];
        double[] values = new double[task.length - Messages.TASK_HEADER];
        System.arraycopy(task, Messages.TASK_HEADER, values, 0, values.length);
        try {
            if (objective < 0 || objective >= objectives.size())
                throw new IllegalStateException("rank 0 asked for objective " + objective + " of the "
                        + objectives.size() + " this worker serves");
            return new Answer(batch, design, objectives.get(objective).evaluate(values), null);
        } catch (Throwable thrown) {
            return new Answer(batch, design, Double.NaN, thrown);
        }
    }

    private void answer(Answer answer) {
        evaluated++;
        if (answer.thrown() == null) {
            sends.add(Binding.postDoubles(new double[] {answer.batch(), answer.design(), answer.value()}, 3, 0,
                    Messages.RESULT));
            return;
        }
        sends.add(Binding.postBytes(Messages.failure(answer.batch(), answer.design(), host, answer.thrown()), 0,
                Messages.FAILURE));
        if (answer.thrown() instanceof VirtualMachineError error) throw error;
    }

    private int leave(int status) {
        sends.add(Binding.postDoubles(new double[] {evaluated}, 1, 0, Messages.DONE));
        while (!sends.isEmpty()) {
            completeSends();
            if (!sends.isEmpty()) LockSupport.parkNanos(IDLE_NANOS);
        }
        return status;
    }

    private void completeSends() {
        for (Iterator<Long> it = sends.iterator(); it.hasNext();) {
            if (Binding.complete(it.next())) it.remove();
        }
    }
}
