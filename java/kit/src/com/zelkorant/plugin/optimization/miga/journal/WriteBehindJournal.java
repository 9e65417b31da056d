package com.zelkorant.plugin.optimization.miga.journal;

import com.zelkorant.plugin.optimization.miga.OptimizationException;
import com.zelkorant.plugin.optimization.miga.RunRecord;
import java.nio.file.Path;
import java.sql.SQLException;
import java.time.Duration;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * A {@link Journal} written behind the run: {@link #commit} hands the generation to a writer
 * thread through a bounded queue and returns, and the writer inserts its rows into a
 * transaction that it commits when the {@link CommitWindow} says so, when its queue runs dry
 * and after holding the file's write lock for two seconds, so that encoding, inserting and
 * syncing overlap with the next generations' evaluation and other processes can write too. A commit that the window asks for,
 * and the one of {@link #close()} at the end of the run, at a stop or after a failure, are
 * waited for: the run goes on only once they are durable. A full queue makes the run wait.
 *
 * <p>A failure of the writer is thrown by the next {@link #commit} or by {@link #close()},
 * naming the generations and the error; the generations committed before it stay committed.
 * When the JVM shuts down while a run is under way (a SIGTERM, say), what the writer holds is
 * committed before it exits.
 */
public final class WriteBehindJournal implements RunRecord {
    /** Generations that the writer's queue holds at most; the run waits for room beyond them. */
    public static final int QUEUE_CAPACITY = 16;
    /** Longest time the writer holds the file's write lock, so that other processes can write. */
    private static final long LOCK_HOLD_NANOS = 2_000_000_000L;
    /** How long the shutdown of the JVM waits for the writer's last commit. */
    private static final long SHUTDOWN_WAIT_MILLIS = 10_000;

    /**
     * A generation to write, after the rows of the stages that began before it ({@code stages},
     * each {stage, first generation, generations}, or null); {@code commit} asks for a commit
     * after it. Number 0 asks for a commit alone, of the stages' rows if there are any.
     */
    private record Pending(int number, double[] designs, double[] values, boolean commit, boolean last, int[][] stages) {}

    private static final Pending FLUSH = new Pending(0, null, null, true, false, null);
    private static final Pending END = new Pending(0, null, null, true, true, null);

    private final Journal journal;
    private final CommitWindow window;
    private final BlockingQueue<Pending> queue = new ArrayBlockingQueue<>(QUEUE_CAPACITY);
    private final Thread writer;
    private final Thread shutdownHook;
    /** Guards durableThrough and failure, and is notified when either changes. */
    private final Object state = new Object();
    private int durableThrough;
    private OptimizationException failure;
    /** The last generation handed to the writer; written by the run's thread. */
    private volatile int queuedThrough;
    /** When the evaluation of the generation that replay did not answer began. */
    private long evaluationStart;
    private boolean closed;
    /** Rows of stages that began since the last generation handed to the writer; the run's thread only. */
    private final java.util.List<int[]> stages = new java.util.ArrayList<>();

    private WriteBehindJournal(Journal journal, Duration window) {
        this.journal = journal;
        this.window = new CommitWindow(window);
        this.durableThrough = journal.recordedGenerations();
        this.queuedThrough = durableThrough;
        writer = new Thread(this::writeUntilEnd, "ozv-miga-journal-writer");
        writer.setDaemon(true);
        writer.start();
        shutdownHook = new Thread(this::flushAtShutdown, "ozv-miga-journal-shutdown");
        Runtime.getRuntime().addShutdownHook(shutdownHook);
    }

    /**
     * Opens the run {@code key} in the journal {@code file} as {@link Journal#open} does, with a
     * writer thread that commits by {@code window}.
     *
     * @param file   the journal's SQLite file
     * @param key    the run's key
     * @param window the evaluation time that may go uncommitted; zero commits every generation
     *               before the run goes on
     * @return the open journal of the run
     * @throws IllegalArgumentException the file is not a journal this kit can use, or the
     *                                  window is null or negative
     * @throws OptimizationException    another process (or run) has this key open, or the file
     *                                  could not be written
     */
    public static WriteBehindJournal open(Path file, RunRecord.Key key, Duration window) {
        if (window == null || window.isNegative())
            throw new IllegalArgumentException("journal window must be zero or more, got " + window);
        Journal journal = Journal.open(file, key);
        try {
            return new WriteBehindJournal(journal, window);
        } catch (RuntimeException | Error e) {
            journal.close();
            throw e;
        }
    }

    /**
     * The journal that the writer writes to.
     *
     * @return the journal
     */
    public Journal journal() {
        return journal;
    }

    @Override
    public int recordedGenerations() {
        return journal.recordedGenerations();
    }

    @Override
    public double[] replay(int number, double[] designs) {
        double[] values = journal.replay(number, designs);
        if (values == null) evaluationStart = System.nanoTime();
        return values;
    }

    @Override
    public void commit(int number, double[] designs, double[] values) {
        throwFailure();
        if (number <= journal.recordedGenerations()) return;
        long evaluation = evaluationStart == 0 ? Long.MAX_VALUE : System.nanoTime() - evaluationStart;
        evaluationStart = 0;
        boolean commit = window.commitAfter(evaluation);
        put(new Pending(number, designs.clone(), values.clone(), commit, false, takeStages()));
        queuedThrough = number;
        if (commit) awaitDurable(number);
    }

    /**
     * Keeps the stage's row for the writer, which writes it with the next generation that it
     * is handed, or at {@link #close()}: never while the run may still replay through the same
     * connection, and never making the run wait for the file.
     */
    @Override
    public void stageBegins(int stage, int firstGeneration, int generations) {
        stages.add(new int[] {stage, firstGeneration, generations});
    }

    /** The stages' rows kept since the last generation handed to the writer, or null for none. */
    private int[][] takeStages() {
        if (stages.isEmpty()) return null;
        int[][] taken = stages.toArray(int[][]::new);
        stages.clear();
        return taken;
    }

    /** Commits what the writer holds, ends it, and releases the journal; throws the writer's failure. */
    @Override
    public void close() {
        if (closed) return;
        closed = true;
        try {
            int[][] kept = takeStages();
            if (kept != null) put(new Pending(0, null, null, true, false, kept));
            put(END);
            boolean interrupted = false;
            while (writer.isAlive()) {
                try {
                    writer.join();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
            if (interrupted) Thread.currentThread().interrupt();
        } finally {
            try {
                Runtime.getRuntime().removeShutdownHook(shutdownHook);
            } catch (IllegalStateException shuttingDown) {
                // The hook is running or has run; it waits for the writer, which has ended.
            }
            journal.close();
        }
        throwFailure();
    }

    private void throwFailure() {
        synchronized (state) {
            if (failure != null) throw failure;
        }
    }

    /** Hands {@code pending} to the writer, waiting while the queue is full; an interrupt does not drop it. */
    private void put(Pending pending) {
        boolean interrupted = false;
        try {
            while (true) {
                try {
                    if (queue.offer(pending, 100, TimeUnit.MILLISECONDS)) return;
                } catch (InterruptedException e) {
                    interrupted = true;
                }
                if (!writer.isAlive()) {
                    throwFailure();
                    throw new OptimizationException("journal " + journal.file() + ": its writer thread has ended", null);
                }
            }
        } finally {
            if (interrupted) Thread.currentThread().interrupt();
        }
    }

    /** Waits until generation {@code number} is committed; throws the writer's failure. */
    private void awaitDurable(int number) {
        boolean interrupted = false;
        synchronized (state) {
            while (durableThrough < number && failure == null) {
                try {
                    state.wait();
                } catch (InterruptedException e) {
                    interrupted = true;
                }
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
        throwFailure();
    }

    /** The writer thread's body: what ends it other than END (an error of the JVM) fails the journal. */
    private void writeUntilEnd() {
        try {
            write();
        } catch (Throwable t) {
            synchronized (state) {
                if (failure == null)
                    failure = new OptimizationException("journal " + journal.file() + ": its writer thread failed: " + t, t);
                state.notifyAll();
            }
            throw t;
        }
    }

    /**
     * The writer thread: inserts each generation into a transaction, and commits it when a
     * generation asks for it, when the queue runs dry (so that the file's write lock is held
     * only while there is something to write) or after holding the lock for long.
     */
    private void write() {
        boolean open = false;
        int first = 0;
        int last = 0;
        long openedAt = 0;
        while (true) {
            Pending pending = open ? queue.poll() : take();
            try {
                if (pending == null || failed()) {
                    if (open) {
                        journal.end();
                        open = false;
                        durable(last);
                    }
                    if (pending == null) continue;
                    if (pending.last) return;
                    continue;
                }
                if (pending.number > 0 || pending.stages != null) {
                    if (!open) {
                        first = pending.number > 0 ? pending.number : last + 1;
                        journal.begin();
                        open = true;
                        openedAt = System.nanoTime();
                    }
                    if (pending.stages != null) {
                        for (int[] stage : pending.stages) journal.insertStage(stage[0], stage[1], stage[2]);
                    }
                    if (pending.number > 0) {
                        journal.insert(pending.number, pending.designs, pending.values);
                        last = pending.number;
                    }
                }
                if (open && (pending.commit || System.nanoTime() - openedAt >= LOCK_HOLD_NANOS)) {
                    journal.end();
                    open = false;
                    durable(last);
                }
            } catch (SQLException | RuntimeException e) {
                journal.abandon();
                open = false;
                int upTo = pending == null ? last : Math.max(last, pending.number);
                String what = first == upTo ? "generation " + upTo : "generations " + first + " to " + upTo;
                synchronized (state) {
                    failure = new OptimizationException("journal " + journal.file() + ": " + what
                            + " could not be recorded: " + e.getMessage(), e);
                    state.notifyAll();
                }
            }
            if (pending != null && pending.last) return;
        }
    }

    /** The next pending generation, waiting for one; nobody interrupts the writer. */
    private Pending take() {
        while (true) {
            try {
                return queue.take();
            } catch (InterruptedException e) {
                // The writer ends with the run, after END.
            }
        }
    }

    private void durable(int through) {
        synchronized (state) {
            durableThrough = through;
            state.notifyAll();
        }
    }

    private boolean failed() {
        synchronized (state) {
            return failure != null;
        }
    }

    /** At the JVM's shutdown during a run: commits what the writer holds, waiting a while for it. */
    private void flushAtShutdown() {
        int through = queuedThrough;
        if (!queue.offer(FLUSH)) {
            try {
                if (!queue.offer(FLUSH, SHUTDOWN_WAIT_MILLIS, TimeUnit.MILLISECONDS)) return;
            } catch (InterruptedException e) {
                return;
            }
        }
        long deadline = System.currentTimeMillis() + SHUTDOWN_WAIT_MILLIS;
        synchronized (state) {
            while (durableThrough < through && failure == null && writer.isAlive()) {
                long left = deadline - System.currentTimeMillis();
                if (left <= 0) return;
                try {
                    state.wait(left);
                } catch (InterruptedException e) {
                    return;
                }
            }
        }
    }
}
