package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.IOException;
import java.time.Duration;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.BooleanSupplier;
import java.util.function.IntFunction;

/**
 * --serve: the user's program started once per evaluation thread and kept up for the whole
 * run. Each design is one line on its standard input (the values apart by spaces, in the run's
 * {@link ValueFormat}); its value is one line on its standard output. At the end of the run its
 * standard input closes, and it should exit.
 *
 * <p>A program that exits, crashes, prints a line that is not a number or outlives the timeout
 * on a design is killed with what it started; that design fails as in per-design mode, and the
 * next design starts a fresh copy. When {@value #FAILED_STARTS} copies in a row fail before
 * answering their first design, the run ends, even when failures are recorded as NaN.
 */
final class ServerObjective implements ProgramTask, DesignObjective, AutoCloseable {
    /** Copies in a row that fail before their first answer, after which the run ends. */
    static final int FAILED_STARTS = 3;

    private final List<String> words;
    private final Map<String, String> environment = new LinkedHashMap<>();
    private final CommandObjective describer;
    private final ValueFormat format;
    private final Duration timeout;
    private final FailurePolicy policy;
    private final StopSignal stop;
    /** The copies that wait for a design; a thread takes one, or starts one when none waits. */
    private final Deque<Server> idle = new ArrayDeque<>();
    /** Every copy that runs, idle or not. */
    private final Set<Server> running = ConcurrentHashMap.newKeySet();
    private final AtomicInteger failedStarts = new AtomicInteger();
    private volatile boolean closed;
    private volatile boolean abandoned;

    /**
     * @param words   the program and its arguments, without placeholders
     * @param names   the names of the variables, in order
     * @param format  how the values are written
     * @param timeout longest time a design may take, or null for no limit
     * @param policy  what a failed design does
     * @param stop    ends the designs under way of a worker of an MPI job
     */
    ServerObjective(List<String> words, List<String> names, ValueFormat format, Duration timeout, FailurePolicy policy,
            StopSignal stop) {
        this.words = List.copyOf(words);
        this.format = format;
        this.timeout = timeout;
        this.policy = policy;
        this.stop = stop;
        this.describer = new CommandObjective(words, names, format, timeout, policy, stop);
        environment.put("MIGA_N", Integer.toString(names.size()));
        environment.put("MIGA_NAMES", String.join(" ", names));
    }

    /** One design on its own, as a worker of an MPI job evaluates it: the stop signal ends it. */
    @Override
    public double evaluate(double[] design) {
        if (stop.isStopped() || abandoned) return Double.NaN;
        try {
            return evaluate(design, () -> stop.isStopped() || abandoned);
        } catch (CommandObjective.Failure failure) {
            if (!policy.recordsNaN() || failure.fatal) abandoned = true;
            return policy.recorded(failure, 1);
        }
    }

    @Override
    public double evaluate(double[] design, BooleanSupplier ending) {
        double[] value = {Double.NaN};
        evaluate(i -> design, 0, 1, value, ending, failure -> {
            throw failure;
        });
        return value[0];
    }

    /** What a failed design gives: NaN, or the failure thrown to end the run. */
    interface FailureSink {
        double failed(CommandObjective.Failure failure);
    }

    /**
     * Evaluates designs {@code from} to {@code to - 1} on one copy, all sent at once: the copy
     * answers them in order while it reads the next, so that a design costs no more than a line
     * each way. A design that fails goes to {@code sink}; the designs after it go to a fresh
     * copy. Returns early, values left as they are, once {@code ending} answers true.
     */
    void evaluate(IntFunction<double[]> designs, int from, int to, double[] values, BooleanSupplier ending,
            FailureSink sink) {
        int next = from;
        while (next < to) {
            if (ending.getAsBoolean() || closed) return;
            Server server;
            try {
                server = take();
            } catch (Programs.Ending e) {
                return;
            } catch (IOException e) {
                throw new CommandObjective.Failure("cannot start " + words.get(0) + " for "
                        + describer.describe(designs.apply(next)) + ": " + Main.describe(e), List.of(), true);
            }
            StringBuilder lines = new StringBuilder((to - next) * 72);
            for (int i = next; i < to; i++) lines.append(CommandObjective.line(designs.apply(i), format)).append('\n');
            Server.Exchange exchange = server.watch(ending, deadline());
            boolean sent = server.send(lines);
            int failed = -1;
            String reply = null;
            for (int i = next; i < to && failed < 0; i++) {
                reply = sent ? server.read() : null;
                Double value = reply == null ? null : CommandObjective.parse(reply.strip());
                if (value == null) {
                    failed = i;
                    break;
                }
                values[i] = value;
                server.answered = true;
                failedStarts.set(0);
                exchange.deadline = deadline();
            }
            Server.unwatch(exchange);
            if (exchange.cut == Server.Cut.ENDING) {
                drop(server);
                return;
            }
            if (failed < 0) {
                give(server);
                return;
            }
            values[failed] = sink.failed(failure(server, exchange.cut, reply, designs.apply(failed)));
            next = failed + 1;
        }
    }

    private long deadline() {
        return timeout == null ? Server.NO_DEADLINE : System.nanoTime() + timeout.toNanos();
    }

    /** The failure of a copy on a design, once the copy is ended. */
    private CommandObjective.Failure failure(Server server, Server.Cut cut, String reply, double[] design) {
        String what;
        if (cut == Server.Cut.TIMEOUT) {
            what = " ran longer than the timeout of " + OptimizeCommand.seconds(timeout) + " on "
                    + describer.describe(design) + " and was killed";
        } else if (reply != null) {
            String shown = reply.length() > 80 ? reply.substring(0, 80) + "..." : reply;
            what = " printed '" + shown + "', not a number, for " + describer.describe(design);
        } else {
            Integer status = server.status();
            what = status == null ? " closed its standard output without a value for " + describer.describe(design)
                    : " exited with status " + status + " on " + describer.describe(design);
        }
        List<String> stderr = server.stderrTail();
        drop(server);
        if (!server.answered && failedStarts.incrementAndGet() >= FAILED_STARTS) {
            return new CommandObjective.Failure(words.get(0) + " failed " + FAILED_STARTS + " times in a row before "
                    + "answering its first design, and the run ends; the last time it" + what, stderr, true);
        }
        return new CommandObjective.Failure(words.get(0) + what, stderr);
    }

    /** An idle copy, or a new one. */
    private Server take() throws IOException {
        synchronized (idle) {
            Server server = idle.pollFirst();
            if (server != null) return server;
        }
        Server server = Server.start(words, environment);
        running.add(server);
        if (closed) {
            drop(server);
            throw new Programs.Ending();
        }
        return server;
    }

    private void give(Server server) {
        synchronized (idle) {
            if (!closed) {
                idle.addFirst(server);
                return;
            }
        }
        drop(server);
    }

    private void drop(Server server) {
        server.kill();
        running.remove(server);
    }

    /**
     * Ends every copy: closes their standard input, gives them a second to exit on their own
     * and kills what is left.
     */
    @Override
    public void close() {
        closed = true;
        List<Server> all;
        synchronized (idle) {
            idle.clear();
            all = new ArrayList<>(running);
        }
        for (Server server : all) server.closeInput();
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(1);
        for (Server server : all) {
            server.awaitExit(deadline);
            running.remove(server);
        }
    }
}
