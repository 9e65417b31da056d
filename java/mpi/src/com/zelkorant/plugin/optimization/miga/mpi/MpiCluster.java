package com.zelkorant.plugin.optimization.miga.mpi;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Designs;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CancellationException;

/**
 * This process's place in an MPI job that spreads a run's evaluations: rank 0 runs the
 * optimiser and hands the designs out; every other rank evaluates them. Every rank runs the same
 * {@code main}:
 *
 * <pre>{@code
 * try (MpiCluster cluster = MpiCluster.join()) {
 *     Result r = Optimizer.minimizingBatch(problem, cluster.evaluator(MyApp::simulate))
 *             .listener(cluster.progress()).run();        // rank 0 only: workers never return
 * }
 * }</pre>
 *
 * A worker's {@link #evaluator} serves designs until rank 0 closes the cluster and then ends its
 * process. Values are the objective's own, at their designs' indexes, so a run's result and
 * history equal a local run's bit for bit. Started outside an MPI launcher, the job has one rank
 * and the evaluator evaluates on this process, after one line on standard error that says so.
 *
 * <p>All of this object's MPI calls happen on the thread that calls it, one call at a time.
 */
public final class MpiCluster implements AutoCloseable {
    private static MpiCluster joined;
    /** Read before MPI is initialised, which may set variables of its own. */
    private static final boolean LAUNCHED = startedByLauncher();

    private final int rank;
    private final int size;
    private final String host;
    private final Coordinator coordinator;
    private final Worker worker;
    private final ProgressReport progress = new ProgressReport();
    private volatile boolean closed;
    private boolean toldLocal;

    private MpiCluster(int rank, int size, String host, int threadLevel) {
        this.rank = rank;
        this.size = size;
        this.host = host;
        coordinator = rank == 0 && size > 1 ? new Coordinator(size) : null;
        worker = rank > 0 ? new Worker(host, threadLevel >= Binding.THREAD_SERIALIZED) : null;
        if (rank == 0) progress.watch(this);
    }

    /**
     * Initialises MPI and joins its job. Once per process: MPI cannot be initialised again.
     *
     * @return this process's place in the job
     * @throws MpiException          MPI could not be initialised
     * @throws IllegalStateException this process has joined before
     * @throws UnsatisfiedLinkError  {@code libozv-miga-mpi.so} or the MPI library could not be loaded
     */
    public static synchronized MpiCluster join() {
        if (joined != null) throw new IllegalStateException("this process has joined its MPI job already");
        BindingLibrary.load();
        int level = Binding.initialize();
        if (level < Binding.THREAD_SERIALIZED)
            System.err.println("ozv-miga-mpi: MPI provides thread level " + level
                    + " only; keep every call of the cluster on the thread that joined");
        joined = new MpiCluster(Binding.rank(), Binding.size(), Binding.processorName(), level);
        return joined;
    }

    /**
     * This process's rank: 0 runs the optimiser.
     *
     * @return the rank, from 0 to {@link #size()} − 1
     */
    public int rank() {
        return rank;
    }

    /**
     * Ranks in the job: the workers and rank 0.
     *
     * @return the number of ranks, at least 1
     */
    public int size() {
        return size;
    }

    /**
     * Whether this process runs the optimiser.
     *
     * @return true on rank 0, false on a worker
     */
    public boolean isCoordinator() {
        return rank == 0;
    }

    /**
     * Where this process runs.
     *
     * @return the host name MPI gives this process
     */
    public String host() {
        return host;
    }

    /**
     * How long rank 0 waits for a worker that holds a design and sends nothing. Off (null) by
     * default: rank 0 then waits for a hung worker as long as it takes, since a long design
     * cannot be told from a hung one; give a deadline above the longest design. Past it the
     * evaluation throws {@link WorkerTimeoutException}, naming the rank and its host, and
     * {@link #close()} aborts the job. The command line's {@code --worker-timeout} sets it.
     *
     * @param deadline  the longest silence of a worker that holds a design, above 0; null for none
     * @return this cluster
     * @throws IllegalArgumentException if {@code deadline} is zero or negative
     */
    public synchronized MpiCluster deadline(Duration deadline) {
        if (deadline != null && (deadline.isNegative() || deadline.isZero()))
            throw new IllegalArgumentException("deadline must be above 0, got " + deadline);
        if (coordinator != null) coordinator.deadline(deadline);
        return this;
    }

    /**
     * Designs each worker holds at once, the one it evaluates included; default 3, so that the
     * next design is already on the worker when one ends, while a slow design holds up at most
     * two others.
     *
     * @param designs  designs per worker at once, at least 1
     * @return this cluster
     * @throws IllegalArgumentException if {@code designs} is below 1
     */
    public synchronized MpiCluster inFlight(int designs) {
        if (designs < 1) throw new IllegalArgumentException("inFlight must be at least 1, got " + designs);
        if (coordinator != null) coordinator.inFlight(designs);
        return this;
    }

    /**
     * {@code evaluator(objective, null)}.
     *
     * @param objective  the objective every rank evaluates designs with
     * @return on rank 0, the batch objective of the run; a worker never returns
     */
    public BatchObjective evaluator(DesignObjective objective) {
        return evaluator(objective, null);
    }

    /**
     * On rank 0, a batch objective that evaluates each generation on the workers, or on this
     * process when there are none. It ends the batch at once, with a
     * {@link CancellationException}, when its run is ending ({@link Designs#isStopping()}: the
     * run's stop signal, an interrupt, or a time limit spent), when {@code signal} is stopped, or
     * when the thread is interrupted: the run then stops as it does between designs, with the
     * reason of the stop ({@code CANCELLED}, {@code INTERRUPTED} or {@code TIME_LIMIT}), and
     * drops the batch; the designs under way are dropped when they are answered. A run that
     * does not know {@code signal} fails when only {@code signal} ends its batch, since the
     * batch's values are missing. On a worker it serves designs until rank 0 closes the
     * cluster, then ends the process with the status rank 0 gave: 0, or 1 after a failed
     * design; it never returns there. When rank 0 closes the cluster while a worker evaluates
     * a design (after a stop), the worker's thread is interrupted, and an objective that heeds
     * the interrupt lets the worker leave at once; its value is dropped.
     *
     * @param objective  the objective every rank evaluates designs with
     * @param signal     a signal that ends the batches as well, or null: the run's own stop
     *                   signal ends them without it
     * @return on rank 0, the batch objective of the run; a worker never returns
     */
    public BatchObjective evaluator(DesignObjective objective, StopSignal signal) {
        return evaluators(List.of(objective), signal).get(0);
    }

    /**
     * One batch objective per objective, in order, for a program that runs several optimisations
     * on the same cluster; the workers serve all of them. Behaves on each rank as
     * {@link #evaluator(DesignObjective, StopSignal)}.
     *
     * @param objectives  the objectives, the same list in the same order on every rank
     * @param signal      the runs' stop signal, or null
     * @return on rank 0, one batch objective per objective; a worker never returns
     */
    public List<BatchObjective> evaluators(List<DesignObjective> objectives, StopSignal signal) {
        checkObjectives(objectives);
        if (!isCoordinator()) {
            int status = serve(objectives);
            System.exit(status);
        }
        List<BatchObjective> batches = new ArrayList<>();
        for (int i = 0; i < objectives.size(); i++) batches.add(new Evaluator(i, objectives.get(i), signal));
        return batches;
    }

    /**
     * On a worker: evaluates designs with these objectives until rank 0 closes the cluster, then
     * finalises MPI and returns the exit status rank 0 gave (0, or 1 after a failed design).
     *
     * @param objectives  the objectives, the same list in the same order as on rank 0
     * @return the exit status for this process
     * @throws IllegalStateException on rank 0, or once the cluster is closed
     */
    public synchronized int serve(List<DesignObjective> objectives) {
        checkObjectives(objectives);
        if (isCoordinator()) throw new IllegalStateException("rank 0 runs the optimiser; only workers serve");
        if (closed) throw new IllegalStateException("the cluster is closed");
        try {
            return worker.serve(objectives);
        } finally {
            closed = true;
            Binding.finish();
        }
    }

    /**
     * A listener for rank 0's run that keeps its latest generation: if the launcher ends the job
     * before the cluster is closed (a worker died, say), rank 0 prints the generation it reached
     * and the best design so far on standard error as it goes down.
     *
     * @return the listener to add to rank 0's run
     */
    public GenerationListener progress() {
        return progress;
    }

    /**
     * Designs each rank has evaluated so far.
     *
     * @return the counts indexed by rank; rank 0's entry is 0 when there are workers
     */
    public synchronized long[] evaluatedBy() {
        return coordinator != null ? coordinator.evaluated() : new long[size];
    }

    /**
     * How many designs each worker evaluated, in one line.
     *
     * @return for example "designs evaluated by rank 1: 120, rank 2: 118"
     */
    public String evaluatedLine() {
        long[] counts = evaluatedBy();
        if (size == 1) return "designs evaluated on this process alone: no worker ranks";
        StringBuilder line = new StringBuilder("designs evaluated by");
        for (int r = 1; r < counts.length; r++) line.append(r > 1 ? ", rank " : " rank ").append(r).append(": ").append(counts[r]);
        return line.toString();
    }

    /**
     * On rank 0: tells the workers to leave, waits for them and finalises MPI. After a worker fell
     * silent past the deadline it prints why and aborts the job instead, with status 1. Closing
     * again does nothing.
     */
    @Override
    public synchronized void close() {
        if (closed) return;
        closed = true;
        if (coordinator == null) {
            if (isCoordinator()) Binding.finish();
            return;
        }
        try {
            if (coordinator.silent() == null) coordinator.dismiss(coordinator.failed() ? 1 : 0);
        } catch (WorkerTimeoutException late) {
            // noticed while waiting for the workers: handled below
        }
        if (coordinator.silent() != null) {
            System.err.println("ozv-miga-mpi: aborting the job: " + coordinator.silent().getMessage());
            System.err.flush();
            Binding.abort(1);
        }
        Binding.finish();
    }

    /** Read without the lock, which a run under way holds: for the shutdown hook. */
    boolean isClosedQuietly() {
        return closed;
    }

    /**
     * Ends a batch once its run is ending, the signal is stopped or the thread interrupted (which
     * stays interrupted).
     */
    static void checkStopped(Designs designs, StopSignal signal) {
        if (designs.isStopping()) throw new CancellationException("the evaluation was ended by its run's stop");
        if (signal != null && signal.isStopped())
            throw new CancellationException("the evaluation was stopped by its stop signal");
        if (Thread.currentThread().isInterrupted()) throw new CancellationException("the evaluation was interrupted");
    }

    /**
     * Whether a launcher started this process: the launchers give every rank its place in the
     * environment (Open MPI and PMIx, PMI, Slurm), where a process started alone has none.
     */
    private static boolean startedByLauncher() {
        for (String name : new String[] {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE", "SLURM_PROCID"})
            if (System.getenv(name) != null) return true;
        return false;
    }

    private static void checkObjectives(List<DesignObjective> objectives) {
        if (objectives == null || objectives.isEmpty())
            throw new IllegalArgumentException("objectives must hold at least one objective, got " + objectives);
        for (int i = 0; i < objectives.size(); i++)
            if (objectives.get(i) == null) throw new IllegalArgumentException("objective " + i + " must not be null");
    }

    /** Rank 0's batch objective for one of the served objectives. */
    private final class Evaluator implements BatchObjective {
        private final int index;
        private final DesignObjective objective;
        private final StopSignal signal;

        Evaluator(int index, DesignObjective objective, StopSignal signal) {
            this.index = index;
            this.objective = objective;
            this.signal = signal;
        }

        @Override
        public double[] evaluate(Designs designs) {
            // The run's own number: a resumed run's first evaluated generation is not its first.
            int generation = designs.generation();
            double[] values = new double[designs.count()];
            synchronized (MpiCluster.this) {
                if (closed) throw new IllegalStateException("the cluster is closed");
                if (coordinator != null) {
                    coordinator.evaluate(index, generation, designs, values, signal);
                    return values;
                }
                if (!toldLocal) {
                    System.err.println("ozv-miga-mpi: this job has one rank" + (LAUNCHED ? ""
                            : " (not started by mpirun or srun?)") + ": evaluating on this process");
                    toldLocal = true;
                }
            }
            for (int i = 0; i < values.length; i++) {
                checkStopped(designs, signal);
                values[i] = objective.evaluate(designs.copy(i));
            }
            return values;
        }
    }
}
