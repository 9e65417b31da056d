package com.zelkorant.plugin.optimization.miga.cli;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;

/**
 * One running copy of a program in server mode: it reads a design per line on standard input
 * and writes its value as a line on standard output. Its standard error is read as it comes,
 * and its last lines are kept for a failure's message.
 *
 * <p>The thread that evaluates blocks in reading the reply, with nothing in between; a watcher
 * thread shared by every server kills a program whose run is ending or whose design outlives
 * the timeout, which ends that read at once. Several designs may be sent at once: the program
 * answers them in order, and reads the next while the run reads its answer.
 */
final class Server {
    /** Why an exchange ended otherwise than by a reply. */
    enum Cut {
        NONE, ENDING, TIMEOUT
    }

    private final Process process;
    private final Writer input;
    private final BufferedReader output;
    private final Deque<String> stderr = new ArrayDeque<>();
    private final Thread stderrReader;
    /** Whether the program has answered a design: a failure before that is a failed start. */
    boolean answered;

    private Server(Process process) {
        this.process = process;
        this.input = new OutputStreamWriter(process.getOutputStream(), StandardCharsets.US_ASCII);
        this.output = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
        stderrReader = new Thread(this::readStderr, "ozv-miga-server-stderr");
        stderrReader.setDaemon(true);
        stderrReader.start();
    }

    /** Starts the program (its words as given), with these variables added to its environment. */
    static Server start(List<String> words, Map<String, String> environment) throws IOException {
        ProcessBuilder builder = new ProcessBuilder(Programs.launched(words));
        builder.environment().putAll(environment);
        return new Server(Programs.start(builder));
    }

    /**
     * Watches the exchanges that follow until {@link #unwatch}: the watcher kills the program
     * once {@code ending} answers true, or once the deadline (System.nanoTime, or
     * {@link #NO_DEADLINE}) has passed; the exchange then says why.
     */
    Exchange watch(BooleanSupplier ending, long deadline) {
        Exchange exchange = new Exchange(this, ending, deadline);
        WATCHED.add(exchange);
        startWatcher();
        return exchange;
    }

    /** Ends the watch of an exchange. */
    static void unwatch(Exchange exchange) {
        WATCHED.remove(exchange);
    }

    /** Sends lines (each ending in a newline) and flushes; false when the program takes no more input. */
    boolean send(CharSequence lines) {
        try {
            input.append(lines);
            input.flush();
            return true;
        } catch (IOException e) {
            // A program that has ended takes no input: what it said ends up as its failure.
            return false;
        }
    }

    /** The next line of its output, or null when the program closed it (it ended, or the watcher killed it). */
    String read() {
        try {
            return output.readLine();
        } catch (IOException e) {
            return null;
        }
    }

    /** The exit status once the program has ended, waiting up to a second; null if it still runs. */
    Integer status() {
        try {
            if (!process.waitFor(1, TimeUnit.SECONDS)) return null;
            // Its last words on standard error come with it.
            stderrReader.join(500);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return null;
        }
        return process.exitValue();
    }

    /** The last lines of standard error, at most {@link CommandObjective#STDERR_LINES}. */
    List<String> stderrTail() {
        synchronized (stderr) {
            return new ArrayList<>(stderr);
        }
    }

    /** Ends the program and what it started, and waits for it. */
    void kill() {
        Programs.killTree(process);
    }

    /** Closes its standard input, as at the end of the run; it should exit then. */
    void closeInput() {
        try {
            input.close();
        } catch (IOException e) {
            // a program that has ended already
        }
    }

    /** Waits for the program to exit on its own, up to the deadline (System.nanoTime), then kills it. */
    void awaitExit(long deadline) {
        try {
            long left = deadline - System.nanoTime();
            if (left <= 0 || !process.waitFor(left, TimeUnit.NANOSECONDS)) kill();
        } catch (InterruptedException e) {
            kill();
            Thread.currentThread().interrupt();
        }
        Programs.ended(process);
    }

    private void readStderr() {
        try (BufferedReader reader = new BufferedReader(
                new InputStreamReader(process.getErrorStream(), StandardCharsets.UTF_8))) {
            String line;
            while ((line = reader.readLine()) != null) {
                if (line.isBlank()) continue;
                synchronized (stderr) {
                    stderr.addLast(line.length() > 200 ? line.substring(0, 200) + "..." : line);
                    while (stderr.size() > CommandObjective.STDERR_LINES) stderr.removeFirst();
                }
            }
        } catch (IOException e) {
            // the program has ended
        }
    }

    /** Lines sent and their replies awaited: what the watcher looks at. */
    static final class Exchange {
        final Server server;
        final BooleanSupplier ending;
        /** When the reply awaited now is due: System.nanoTime, or {@link #NO_DEADLINE}. */
        volatile long deadline;
        volatile Cut cut = Cut.NONE;

        Exchange(Server server, BooleanSupplier ending, long deadline) {
            this.server = server;
            this.ending = ending;
            this.deadline = deadline;
        }
    }

    /** The deadline of an exchange without a timeout. */
    static final long NO_DEADLINE = Long.MAX_VALUE;
    private static final long WATCH_MILLIS = 10;
    private static final Set<Exchange> WATCHED = ConcurrentHashMap.newKeySet();
    private static Thread watcher;  // guarded by Server.class

    private static synchronized void startWatcher() {
        if (watcher != null) return;
        watcher = new Thread(Server::watchAll, "ozv-miga-server-watch");
        watcher.setDaemon(true);
        watcher.start();
    }

    /** Every few milliseconds: ends the programs whose run is ending or whose design outlived the timeout. */
    private static void watchAll() {
        while (true) {
            try {
                Thread.sleep(WATCH_MILLIS);
            } catch (InterruptedException e) {
                return;
            }
            long now = System.nanoTime();
            for (Exchange exchange : WATCHED) {
                if (exchange.cut != Cut.NONE) continue;
                Cut cut = exchange.ending.getAsBoolean() ? Cut.ENDING
                        : exchange.deadline != NO_DEADLINE && now - exchange.deadline > 0 ? Cut.TIMEOUT : Cut.NONE;
                if (cut == Cut.NONE) continue;
                exchange.cut = cut;
                // Without waiting: the thread of the exchange waits once its read has ended. The
                // launcher ends its whole process group on SIGTERM.
                Process process = exchange.server.process;
                List<ProcessHandle> descendants = process.descendants().toList();
                process.destroy();
                for (ProcessHandle child : descendants) child.destroyForcibly();
            }
        }
    }
}
