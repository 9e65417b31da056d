package com.zelkorant.plugin.optimization.miga.mpi;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import java.nio.charset.StandardCharsets;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.concurrent.locks.LockSupport;

/**
 * A worker rank's side: evaluates the designs rank 0 sends, in the order they arrive, and
 * answers each with its value or with the objective's exception, until rank 0 says stop. It
 * draws no random number and runs no optimiser.
 */
final class Worker {
    private static final long IDLE_NANOS = 50_000;

    private final String host;
    private final List<Long> sends = new ArrayList<>();
    private final int[] envelope = new int[3];
    private long evaluated;

    Worker(String host) {
        this.host = host;
        sends.add(Binding.postBytes(host.getBytes(StandardCharsets.UTF_8), 0, Messages.HELLO));
    }

    /** Serves until rank 0 stops this worker; returns the exit status rank 0 gave. */
    int serve(List<DesignObjective> objectives) {
        ArrayDeque<double[]> tasks = new ArrayDeque<>();
        while (true) {
            // Everything that has arrived first, so that a stop drops the tasks queued before it.
            while (Binding.probe(envelope)) {
                int tag = envelope[1];
                double[] message = new double[Math.max(1, envelope[2] / Double.BYTES)];
                if (tag == Messages.TASK || tag == Messages.STOP) {
                    Binding.receiveDoubles(message, envelope[2] / Double.BYTES, envelope[0], tag);
                } else {
                    Binding.receiveBytes(new byte[envelope[2]], envelope[0], tag);
                    continue;
                }
                if (tag == Messages.STOP) return leave((int) message[0]);
                tasks.add(message);
            }
            completeSends();
            double[] task = tasks.poll();
            if (task == null) {
                LockSupport.parkNanos(IDLE_NANOS);
                continue;
            }
            evaluate(objectives, task);
        }
    }

    private void evaluate(List<DesignObjective> objectives, double[] task) {
        long batch = (long) task[0];
        int objective = (int) task[1];
        int design = (int) task[2];
        double[] values = new double[task.length - Messages.TASK_HEADER];
        System.arraycopy(task, Messages.TASK_HEADER, values, 0, values.length);
        double value;
        try {
            if (objective < 0 || objective >= objectives.size())
                throw new IllegalStateException("rank 0 asked for objective " + objective + " of the "
                        + objectives.size() + " this worker serves");
            value = objectives.get(objective).evaluate(values);
        } catch (Throwable thrown) {
            evaluated++;
            sends.add(Binding.postBytes(Messages.failure(batch, design, host, thrown), 0, Messages.FAILURE));
            if (thrown instanceof VirtualMachineError error) throw error;
            return;
        }
        evaluated++;
        sends.add(Binding.postDoubles(new double[] {batch, design, value}, 3, 0, Messages.RESULT));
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
