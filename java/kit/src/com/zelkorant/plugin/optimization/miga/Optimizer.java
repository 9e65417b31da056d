package com.zelkorant.plugin.optimization.miga;

import com.zelkorant.plugin.optimization.miga.journal.WriteBehindJournal;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.Executor;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ForkJoinPool;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.DoubleSupplier;

/**
 * A configured optimisation of one objective over one {@link Problem}. Immutable: {@link #run()}
 * may be called any number of times, from any threads at once, and with the same seed gives
 * the same designs and values every time.
 *
 * <pre>{@code
 * Result result = Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), x -> sphere(x))
 *         .generations(300).parallel().run();
 * }</pre>
 *
 * The library maximises its fitness; a minimising run hands it the negated objective value.
 * NaN values are allowed and never count as best, whichever the goal.
 *
 * <p>A run of {@link #STAGED_MINIMUM_GENERATIONS} generations or more runs in the stages of
 * {@link ZoomSchedule#DEFAULT} unless the builder says otherwise: see
 * {@link Builder#zooming(ZoomSchedule)} and {@link Builder#singleStage()}.
 */
public final class Optimizer {
    final Problem problem;
    final Goal goal;
    final DesignObjective designObjective;
    final BatchObjective batchObjective;
    final int islands;
    final int populationSize;
    final int generations;
    final double crossoverRate;
    final double mutationRate;
    final double migrationRate;
    final int migrationInterval;
    final int eliteSize;
    final double relativeTournamentSize;
    final long seed;
    /** The user's own stream; null for the seed's stream, which the library draws itself. */
    final DoubleSupplier random;
    final Executor executor;
    /** Designs evaluated at once. */
    final int tasks;
    /** Whether the calling thread evaluates one share itself: with the run's own threads and the common pool. */
    final boolean callerJoins;
    /** Threads on which the library evolves the islands of a run on the seed's stream. */
    final int islandThreads;
    final List<GenerationListener> listeners;
    final List<StopRule> rules;
    final StopSignal stopSignal;
    /** The run journal's file, or null for a run that keeps nothing. */
    final Path journalFile;
    final String journalLabel;
    /** The journal's window when none is given: one second of evaluation. */
    static final Duration DEFAULT_JOURNAL_WINDOW = Duration.ofSeconds(1);
    /** The evaluation time that the journal may leave uncommitted. */
    final Duration journalWindow;
    final boolean cacheEvaluations;
    /** The schedule the builder asked for; null for the default, which keeps short runs in one stage. */
    final ZoomSchedule schedule;

    /**
     * The fewest generations that the default strategy runs in stages; a run of fewer runs in
     * one stage. Over the command line's eight test functions at 10 variables and the default
     * 10 islands of 50 (bench/quality's StagedQuality, seeds 1 to 40), the default stages reach
     * the optimum more often from 70 generations on (81 of 320 runs against 80 at 70, 89
     * against 86 at 80) and less often below (79 against 80 at 60, 28 against 75 at 50
     * generations), where the stages are too short to pay.
     */
    public static final int STAGED_MINIMUM_GENERATIONS = 70;

    private Optimizer(Builder b) {
        problem = b.problem;
        goal = b.goal;
        designObjective = b.designObjective;
        batchObjective = b.batchObjective;
        islands = b.islands;
        populationSize = b.populationSize;
        generations = b.generations;
        crossoverRate = b.crossoverRate;
        mutationRate = b.mutationRate != null ? b.mutationRate : defaultMutationRate(problem);
        migrationRate = b.migrationRate;
        migrationInterval = b.migrationInterval;
        // The library cuts an elite above half the population itself, but says so on standard
        // output; the kit passes the cut value, so that the host's output stays its own.
        eliteSize = b.populationSize >= 1 ? Math.min(b.eliteSize, b.populationSize / 2) : b.eliteSize;
        relativeTournamentSize = b.relativeTournamentSize;
        seed = b.seed;
        random = b.random;
        executor = b.executor;
        callerJoins = b.executor == null || b.commonPool;
        if (b.parallelism > 0) {
            tasks = b.parallelism;
        } else if (b.commonPool) {
            tasks = ForkJoinPool.getCommonPoolParallelism() + 1;
        } else if (b.executor instanceof ForkJoinPool pool) {
            tasks = pool.getParallelism();
        } else if (b.executor != null) {
            tasks = Runtime.getRuntime().availableProcessors();
        } else {
            tasks = 1;
        }
        islandThreads = b.islandThreads > 0 ? b.islandThreads
                : Math.max(1, Math.min(Runtime.getRuntime().availableProcessors(), b.islands));
        listeners = List.copyOf(b.listeners);
        rules = List.copyOf(b.rules);
        stopSignal = b.stopSignal;
        journalFile = b.journalFile;
        journalLabel = b.journalLabel;
        journalWindow = b.journalWindow;
        cacheEvaluations = b.cacheEvaluations;
        schedule = b.schedule;
    }

    /**
     * The generations of each stage of this run, in order: one entry for a single-stage run.
     * The default strategy splits by {@link ZoomSchedule#DEFAULT} from
     * {@link #STAGED_MINIMUM_GENERATIONS} generations on and runs one stage below that; a
     * schedule given to the builder splits as {@link ZoomSchedule#split(int)} says.
     *
     * @return generations per stage, summing to the run's generations
     */
    public List<Integer> stagePlan() {
        return stagePlan(schedule, generations);
    }

    /**
     * The generations of each stage of a run of {@code generations} generations with
     * {@code schedule}, as {@link #stagePlan()} gives them; null stands for the default strategy.
     *
     * @param schedule    the schedule given to the builder, or null for the default
     * @param generations generations of the run
     * @return generations per stage, summing to {@code generations} (one entry, the
     *         generations as given, when they are below 1)
     */
    public static List<Integer> stagePlan(ZoomSchedule schedule, int generations) {
        if (generations < 1) return List.of(generations);
        if (schedule == null)
            return generations < STAGED_MINIMUM_GENERATIONS ? List.of(generations) : ZoomSchedule.DEFAULT.split(generations);
        return schedule.split(generations);
    }

    /** The schedule that the run's stages come from: one stage when it runs in one. */
    ZoomSchedule effectiveSchedule() {
        if (stagePlan().size() == 1) return ZoomSchedule.SINGLE;
        return schedule == null ? ZoomSchedule.DEFAULT : schedule;
    }

    /**
     * A run that looks for the smallest value of {@code objective}.
     *
     * @param problem   the variables
     * @param objective the function to optimise, called once per design
     * @return the builder of the run's settings
     * @throws IllegalArgumentException if either is null
     */
    public static Builder minimizing(Problem problem, DesignObjective objective) {
        return new Builder(problem, Goal.MINIMIZE, objective, null);
    }

    /**
     * A run that looks for the largest value of {@code objective}.
     *
     * @param problem   the variables
     * @param objective the function to optimise, called once per design
     * @return the builder of the run's settings
     * @throws IllegalArgumentException if either is null
     */
    public static Builder maximizing(Problem problem, DesignObjective objective) {
        return new Builder(problem, Goal.MAXIMIZE, objective, null);
    }

    /**
     * A run that looks for the smallest value, evaluating each generation in one call.
     *
     * @param problem   the variables
     * @param objective the function to optimise, called once per generation
     * @return the builder of the run's settings
     * @throws IllegalArgumentException if either is null
     */
    public static Builder minimizingBatch(Problem problem, BatchObjective objective) {
        return new Builder(problem, Goal.MINIMIZE, null, objective);
    }

    /**
     * A run that looks for the largest value, evaluating each generation in one call.
     *
     * @param problem   the variables
     * @param objective the function to optimise, called once per generation
     * @return the builder of the run's settings
     * @throws IllegalArgumentException if either is null
     */
    public static Builder maximizingBatch(Problem problem, BatchObjective objective) {
        return new Builder(problem, Goal.MAXIMIZE, null, objective);
    }

    /**
     * The mutation rate a run of {@code problem} has unless the builder sets one: two flipped
     * bits per chromosome on average, 2 / {@link Problem#chromosomeLength()}, and at most 1.
     * Over the standard test functions it reaches the optimum on more seeds than one bit per
     * chromosome does (bench/quality's QualityTable shows both).
     *
     * @param problem the variables
     * @return the default per-bit mutation rate, in (0, 1]
     */
    public static double defaultMutationRate(Problem problem) {
        return Math.min(1.0, 2.0 / problem.chromosomeLength());
    }

    /**
     * The problem this optimiser solves.
     *
     * @return the problem
     */
    public Problem problem() {
        return problem;
    }

    /**
     * Whether the smallest or the largest value is best.
     *
     * @return the goal
     */
    public Goal goal() {
        return goal;
    }

    /**
     * What identifies this run in a journal: the problem, the goal, every library setting, the
     * schedule of a run in several stages, the seed and the journal's label. Runs with equal
     * keys make the same designs; a run in one stage has the key it had before runs had stages.
     *
     * @return the key
     */
    public RunRecord.Key runKey() {
        String settings = "islands=" + islands + ", populationSize=" + populationSize + ", generations=" + generations
                + ", crossoverRate=" + crossoverRate + ", mutationRate=" + mutationRate + ", migrationRate="
                + migrationRate + ", migrationInterval=" + migrationInterval + ", eliteSize=" + eliteSize
                + ", relativeTournamentSize=" + relativeTournamentSize
                // A stream of the caller's is not the seed's, even when it draws the same numbers.
                + (random == null ? "" : ", random=the caller's supplier")
                // A run of one stage keeps the key it always had, so that its journal resumes.
                + (stagePlan().size() == 1 ? "" : ", stages=" + effectiveSchedule());
        return new RunRecord.Key(goal.name(), problem.toString(), settings, seed, journalLabel, generations,
                islands * populationSize, problem.variableCount());
    }

    /**
     * The journal's file.
     *
     * @return the file, or null when the run keeps no journal
     */
    public Path journalFile() {
        return journalFile;
    }

    /**
     * Runs the optimisation on the calling thread (evaluations may run on the executor).
     *
     * @return the result; after a stop rule, a {@link StopSignal} or an interrupt it is marked
     *         as stopped early and holds the best design of the generations that ran
     * @throws IllegalArgumentException  a setting that the library rejects, before any
     *                                   evaluation
     * @throws OptimizationException     the objective or a listener threw (the cause is what it
     *                                   threw), or the journal could not be used
     * @throws UnsatisfiedLinkError      the shared library could not be loaded
     */
    public Result run() {
        return execute().result();
    }

    /**
     * Starts the run on a thread of its own and returns at once. The future completes with the
     * run's {@link Result}, or exceptionally with what {@link #run()} would throw. Completing
     * the future from outside, by {@link CompletableFuture#cancel cancel} or otherwise, stops
     * the run as a {@link StopSignal} does: within the generation under way, after which the
     * thread ends; the run's own result is then dropped, and {@code get()} throws
     * {@link java.util.concurrent.CancellationException}. {@code cancel(true)} does the same as
     * {@code cancel(false)}: no thread is interrupted. To stop a run and keep the best of the
     * generations that ran, use {@link #start()}.
     *
     * @return the future result of the run
     */
    public CompletableFuture<Result> runAsync() {
        return runAsync(Optimizer::onOwnThread);
    }

    /**
     * Starts the run on a thread of its own and returns at once, with a handle that stops it
     * and keeps its result: after {@link RunHandle#stop()} the handle's future completes
     * normally with the best of the generations that ran and the reason
     * {@link StopReason#CANCELLED}.
     *
     * @return the handle of the run under way
     */
    public RunHandle start() {
        return start(Optimizer::onOwnThread);
    }

    /**
     * Like {@link #start()}, with the run on {@code executor}: the run holds one of its threads
     * from start to end. A handle stopped before the executor has started the run completes
     * with a result of no generation.
     *
     * @param executor  where the run goes
     * @return the handle of the run; its future completes exceptionally with the executor's
     *         exception if the executor refuses the run
     * @throws IllegalArgumentException if {@code executor} is null
     */
    public RunHandle start(Executor executor) {
        if (executor == null) throw new IllegalArgumentException("executor must not be null");
        StopSignal stop = new StopSignal(stopSignal);
        return new RunHandle(submit(executor, stop), stop);
    }

    private static void onOwnThread(Runnable task) {
        new Thread(task, "ozv-miga-run").start();
    }

    /**
     * Like {@link #runAsync()}, with the run on {@code executor}: the run holds one of its
     * threads from start to end. Completing the future stops the run, also before the executor
     * has started it (it then evaluates nothing).
     *
     * @param executor  where the run goes
     * @return the future result of the run; completed exceptionally with the executor's
     *         exception if the executor refuses the run
     * @throws IllegalArgumentException if {@code executor} is null
     */
    public CompletableFuture<Result> runAsync(Executor executor) {
        if (executor == null) throw new IllegalArgumentException("executor must not be null");
        StopSignal cancel = new StopSignal(stopSignal);
        CompletableFuture<Result> future = submit(executor, cancel);
        future.whenComplete((result, failure) -> cancel.stop());
        return future;
    }

    /** Hands the run, watching {@code signal}, to {@code executor}; the future gets its outcome. */
    private CompletableFuture<Result> submit(Executor executor, StopSignal signal) {
        CompletableFuture<Result> future = new CompletableFuture<>();
        try {
            executor.execute(() -> {
                try {
                    future.complete(execute(signal).result());
                } catch (Throwable t) {
                    future.completeExceptionally(t);
                }
            });
        } catch (RuntimeException refused) {
            future.completeExceptionally(refused);
        }
        return future;
    }

    /** Runs and returns the whole run state. */
    Run execute() {
        return execute(new StopSignal(stopSignal));
    }

    /** Runs, watching {@code signal}, and returns the whole run state. */
    Run execute(StopSignal signal) {
        NativeLibrary.load();
        // Opened before anything is evaluated, so that a bad journal fails the run first.
        RunRecord record = journalFile == null ? null : WriteBehindJournal.open(journalFile, runKey(), journalWindow);
        ExecutorService ownPool = null;
        Throwable failed = null;
        try {
            Executor evaluationExecutor = executor;
            if (designObjective != null && tasks > 1 && executor == null) {
                AtomicInteger made = new AtomicInteger();
                ownPool = Executors.newFixedThreadPool(tasks - 1, runnable -> {
                    Thread thread = new Thread(runnable, "ozv-miga-evaluation-" + made.incrementAndGet());
                    thread.setDaemon(true);
                    return thread;
                });
                evaluationExecutor = ownPool;
            }
            // Null without an executor and with one task: the calling thread evaluates alone.
            Run run = new Run(this, evaluationExecutor, signal, record);
            run.execute();
            return run;
        } catch (RuntimeException | Error e) {
            failed = e;
            throw e;
        } finally {
            if (ownPool != null) ownPool.shutdownNow();
            if (record != null) close(record, failed);
        }
    }

    /**
     * Closes the journal, whose last commit may fail: that failure ends a run that had none,
     * and is kept beside the failure of one that had.
     */
    private static void close(RunRecord record, Throwable failed) {
        try {
            record.close();
        } catch (RuntimeException e) {
            if (failed == null) throw e;
            if (e != failed) failed.addSuppressed(e);
        }
    }

    /**
     * The settings of a run. Every library setting has the documented default and reaches the
     * library as given: a value the library rejects fails the run with the library's
     * {@link IllegalArgumentException} before any evaluation. The kit's own settings (threads,
     * listeners, stop rules) are checked here, when they are set.
     */
    public static final class Builder {
        private final Problem problem;
        private final Goal goal;
        private final DesignObjective designObjective;
        private final BatchObjective batchObjective;
        private int islands = 10;
        private int populationSize = 50;
        private int generations = 200;
        private double crossoverRate = 1.0;
        private Double mutationRate;
        private double migrationRate = 0.1;
        private int migrationInterval = 5;
        private int eliteSize = 2;
        private double relativeTournamentSize = 0.1;
        private long seed = 1;
        private DoubleSupplier random;
        private Executor executor;
        private boolean commonPool;
        private int parallelism;
        private int islandThreads;
        private final List<GenerationListener> listeners = new ArrayList<>();
        private final List<StopRule> rules = new ArrayList<>();
        private StopSignal stopSignal;
        private Path journalFile;
        private String journalLabel;
        private Duration journalWindow = DEFAULT_JOURNAL_WINDOW;
        private boolean cacheEvaluations;
        private ZoomSchedule schedule;

        private Builder(Problem problem, Goal goal, DesignObjective designObjective, BatchObjective batchObjective) {
            if (problem == null) throw new IllegalArgumentException("problem must not be null");
            if (designObjective == null && batchObjective == null)
                throw new IllegalArgumentException("objective must not be null");
            this.problem = problem;
            this.goal = goal;
            this.designObjective = designObjective;
            this.batchObjective = batchObjective;
        }

        /**
         * Number of islands; default 10.
         *
         * @param islands the number of islands
         * @return this builder
         */
        public Builder islands(int islands) {
            this.islands = islands;
            return this;
        }

        /**
         * Individuals per island; default 50.
         *
         * @param populationSize individuals per island
         * @return this builder
         */
        public Builder populationSize(int populationSize) {
            this.populationSize = populationSize;
            return this;
        }

        /**
         * Generations of a complete run; default 200.
         *
         * @param generations generations of a complete run
         * @return this builder
         */
        public Builder generations(int generations) {
            this.generations = generations;
            return this;
        }

        /**
         * Chance that a pair of parents is crossed; default 1.0.
         *
         * @param crossoverRate a probability, 0 to 1
         * @return this builder
         * @throws IllegalArgumentException if {@code crossoverRate} is NaN, infinite or outside [0, 1]
         */
        public Builder crossoverRate(double crossoverRate) {
            this.crossoverRate = rate("crossoverRate", crossoverRate);
            return this;
        }

        /**
         * Chance that one bit flips; default {@link #defaultMutationRate(Problem)}, 2 /
         * {@link Problem#chromosomeLength()}.
         *
         * @param mutationRate a probability, 0 to 1
         * @return this builder
         * @throws IllegalArgumentException if {@code mutationRate} is NaN, infinite or outside [0, 1]
         */
        public Builder mutationRate(double mutationRate) {
            this.mutationRate = rate("mutationRate", mutationRate);
            return this;
        }

        /**
         * Fraction of an island that emigrates at a migration; default 0.1.
         *
         * @param migrationRate a fraction, 0 to 1
         * @return this builder
         * @throws IllegalArgumentException if {@code migrationRate} is NaN, infinite or outside [0, 1]
         */
        public Builder migrationRate(double migrationRate) {
            this.migrationRate = rate("migrationRate", migrationRate);
            return this;
        }

        /** The library takes any rate and treats NaN as 0; the kit honours only probabilities. */
        private static double rate(String name, double value) {
            if (!(value >= 0 && value <= 1))
                throw new IllegalArgumentException(name + " must be a number in 0..1, got " + value);
            return value;
        }

        /**
         * Generations between migrations; default 5.
         *
         * @param migrationInterval generations between migrations
         * @return this builder
         */
        public Builder migrationInterval(int migrationInterval) {
            this.migrationInterval = migrationInterval;
            return this;
        }

        /**
         * Elite archive per island; default 2. Above population size / 2 the run keeps population
         * size / 2, as the library would, but without the library's line on standard output.
         *
         * @param eliteSize the elite archive per island
         * @return this builder
         */
        public Builder eliteSize(int eliteSize) {
            this.eliteSize = eliteSize;
            return this;
        }

        /**
         * Tournament entrants as a fraction of the population size; default 0.1. The library
         * truncates the product to whole entrants and holds at least one, so a fraction that
         * gives less than one entrant, 0 included, draws each parent at random; one whose product
         * with the population size is -1 or less fails the run.
         *
         * @param relativeTournamentSize tournament entrants as a fraction of the population
         * @return this builder
         */
        public Builder relativeTournamentSize(double relativeTournamentSize) {
            this.relativeTournamentSize = relativeTournamentSize;
            return this;
        }

        /**
         * Seed of the run's {@link SplitMix64} stream; default 1. The library draws this stream
         * itself, with no call into the JVM per draw.
         *
         * @param seed the seed of the random stream
         * @return this builder
         */
        public Builder seed(long seed) {
            this.seed = seed;
            return this;
        }

        /**
         * The run's random numbers from {@code random} instead of the seed's stream: one call
         * per number, on the thread that runs the optimisation, each of which must return a
         * double in [0, 1) (any other value fails the run with an
         * {@link IllegalStateException}). Every run of the built optimizer calls the same
         * supplier, so a run repeats only if the supplier starts where it started. This path
         * costs a call from the library into the JVM per draw, tens of millions in a run of
         * a few hundred generations; use it only for a stream of one's own, since
         * {@code random(new SplitMix64(seed)::nextDouble)} gives the very run of
         * {@link #seed}, more slowly.
         *
         * @param random the source of the run's random numbers
         * @return this builder
         * @throws IllegalArgumentException if {@code random} is null
         */
        public Builder random(DoubleSupplier random) {
            if (random == null) throw new IllegalArgumentException("random must not be null");
            this.random = random;
            return this;
        }

        /**
         * Evaluates each generation's designs on {@code executor} and only there, as many at
         * once as {@link #parallelism} says (by default the pool's parallelism for a fork-join
         * pool, otherwise the number of processors); the calling thread waits. Results equal
         * sequential evaluation bit for bit. Per-design objectives only.
         *
         * @param executor the executor that evaluates the designs
         * @return this builder
         * @throws IllegalArgumentException if {@code executor} is null
         */
        public Builder executor(Executor executor) {
            if (executor == null) throw new IllegalArgumentException("executor must not be null");
            this.executor = executor;
            this.commonPool = false;
            return this;
        }

        /**
         * How many designs are evaluated at once; 1 (the default without an executor) evaluates
         * on the calling thread. Without an executor the calling thread evaluates one share and
         * the run makes {@code parallelism - 1} threads of its own for the others.
         *
         * @param parallelism designs evaluated at once, at least 1
         * @return this builder
         * @throws IllegalArgumentException if {@code parallelism} is below 1
         */
        public Builder parallelism(int parallelism) {
            if (parallelism < 1) throw new IllegalArgumentException("parallelism must be at least 1, got " + parallelism);
            this.parallelism = parallelism;
            return this;
        }

        /**
         * How many threads the library evolves the islands on, the calling thread among them;
         * by default the number of processors, at most the number of islands. The run, its
         * designs and its result are the same bit for bit at any number; only the time
         * differs. The library's threads never call into the JVM: the objective is still
         * called from the calling thread (and the evaluation's own threads), once per
         * generation. All runs in the process share one budget of such threads, the number of
         * processors, so that runs at once do not crowd the machine: while other runs are under
         * way, each uses its fair part of it, and at least its calling thread. Applies to the
         * seed's stream; a run on {@link #random} draws on the calling thread alone.
         *
         * @param islandThreads threads for the islands, at least 1 (1: the calling thread only)
         * @return this builder
         * @throws IllegalArgumentException if {@code islandThreads} is below 1
         */
        public Builder islandThreads(int islandThreads) {
            if (islandThreads < 1)
                throw new IllegalArgumentException("islandThreads must be at least 1, got " + islandThreads);
            this.islandThreads = islandThreads;
            return this;
        }

        /**
         * Evaluates on the common fork-join pool together with the calling thread, as parallel
         * streams do: by default the pool's parallelism plus one designs at once.
         *
         * @return this builder
         */
        public Builder parallel() {
            executor(ForkJoinPool.commonPool());
            commonPool = true;
            return this;
        }

        /**
         * Adds a listener that sees every generation; listeners are called in the order added.
         *
         * @param listener the listener
         * @return this builder
         * @throws IllegalArgumentException if {@code listener} is null
         */
        public Builder listener(GenerationListener listener) {
            if (listener == null) throw new IllegalArgumentException("listener must not be null");
            listeners.add(listener);
            return this;
        }

        /**
         * Adds a stop rule: one of {@link Limits} or any {@link StopRule} of your own. Rules are
         * checked after each generation but the last, in the order added; the first that holds
         * stops the run.
         *
         * @param rule the rule
         * @return this builder
         * @throws IllegalArgumentException if {@code rule} is null, or its
         *                                  {@link StopRule#reason() reason} is null or
         *                                  {@link StopReason#COMPLETED}, which is no reason for
         *                                  an early stop
         */
        public Builder limit(StopRule rule) {
            if (rule == null) throw new IllegalArgumentException("stop rule must not be null");
            StopReason reason = rule.reason();
            if (reason == null || reason == StopReason.COMPLETED)
                throw new IllegalArgumentException("stop rule " + rule.name() + " gives the reason " + reason
                        + "; a rule must give the reason of an early stop");
            rules.add(rule);
            return this;
        }

        /**
         * A handle through which another thread can stop the run; every run of the optimizer
         * watches it, so reset a stopped signal before running again.
         *
         * @param stopSignal  the signal
         * @return this builder
         * @throws IllegalArgumentException if {@code stopSignal} is null
         */
        public Builder stopSignal(StopSignal stopSignal) {
            if (stopSignal == null) throw new IllegalArgumentException("stopSignal must not be null");
            this.stopSignal = stopSignal;
            return this;
        }

        /**
         * Keeps the run in the journal {@code file}, an SQLite file that may hold any number of
         * runs (see {@link #journal(Path, String)}). Generations are committed as
         * {@link #journalWindow(Duration)} says; a run whose key the file already holds in part replays the
         * recorded generations without calling the objective and goes on from there, bit for
         * bit the run it would have been; a complete one evaluates nothing. Needs the SQLite
         * JDBC driver on the class path.
         *
         * @param file the journal's SQLite file, made if it does not exist
         * @return this builder
         * @throws IllegalArgumentException if {@code file} is null
         */
        public Builder journal(Path file) {
            return journal(file, null);
        }

        /**
         * {@link #journal(Path)}, with a label of the user's (the version of a simulator, say)
         * that becomes part of the run's key; null for none.
         *
         * @param file  the journal's SQLite file, made if it does not exist
         * @param label the user's part of the run's key, or null
         * @return this builder
         * @throws IllegalArgumentException if {@code file} is null
         */
        public Builder journal(Path file, String label) {
            if (file == null) throw new IllegalArgumentException("journal file must not be null");
            this.journalFile = file;
            this.journalLabel = label;
            return this;
        }

        /**
         * How much evaluation the journal may leave uncommitted, default one second: the journal
         * commits once the generations evaluated since its last commit took this long to
         * evaluate, a generation that alone took this long before the library sees its values,
         * and always at the end of the run, at a stop and at a stop signal. A process killed
         * between two commits loses the generations evaluated since the last one and the one
         * under way, so at most about the window or one generation of evaluation, whichever is
         * longer. Zero commits every generation before the library sees its values. The rows
         * are written by a thread of the journal's own, while the run goes on.
         *
         * @param window the evaluation time that may go uncommitted, zero or more
         * @return this builder
         * @throws IllegalArgumentException if {@code window} is null or negative
         */
        public Builder journalWindow(Duration window) {
            if (window == null || window.isNegative())
                throw new IllegalArgumentException("journal window must be zero or more, got " + window);
            this.journalWindow = window;
            return this;
        }

        /**
         * Evaluates each distinct design once: a design bitwise equal to one that this run
         * already evaluated, or that the journal holds for it, takes the recorded value. For
         * deterministic objectives only; the results do not change. A batch objective then
         * receives only the designs that need a value, as one island.
         *
         * @return this builder
         */
        public Builder cacheEvaluations() {
            this.cacheEvaluations = true;
            return this;
        }

        /**
         * Runs in stages of {@link ZoomSchedule#DEFAULT}, the default: 72 % of the generations
         * and more while the best value is still falling fast, up to 90 %, then the rest on the
         * narrowed intervals; a run of fewer than {@link #STAGED_MINIMUM_GENERATIONS} generations
         * runs in one stage. See {@link #zooming(ZoomSchedule)}.
         *
         * @return this builder
         */
        public Builder zooming() {
            this.schedule = null;
            return this;
        }

        /**
         * Runs in the stages of {@code schedule}, as one run: the generations are counted
         * through, the evaluations summed, and the journal, the cache, the listeners and the
         * stop rules see one run whose {@link Generation#stage()} says the stage. Stage 1 runs
         * on the problem as given; before each later stage every variable's interval is narrowed
         * around the best design so far, to 8 times the largest distance from it of the best
         * tenth of the stage's last generation (never wider than before, never below 1e-9 of the
         * variable's width), with the best design on the new grid and the interval inside the
         * original bounds; the bits stay. Each stage is an ordinary run of the library, with the
         * seed {@link ZoomSchedule#stageSeed(long, int)} gives (the caller's
         * {@linkplain #random supplier} is drawn from by the stages in turn). The result is the
         * best design of all stages.
         *
         * @param schedule the stages' shares of the generations
         * @return this builder
         * @throws IllegalArgumentException if {@code schedule} is null
         */
        public Builder zooming(ZoomSchedule schedule) {
            if (schedule == null) throw new IllegalArgumentException("schedule must not be null");
            this.schedule = schedule;
            return this;
        }

        /**
         * Runs in one stage on the problem as given: one call of the library, the run it makes
         * of these settings bit for bit.
         *
         * @return this builder
         */
        public Builder singleStage() {
            return zooming(ZoomSchedule.SINGLE);
        }

        /**
         * The optimiser with these settings.
         *
         * @return the optimiser, immutable
         * @throws IllegalArgumentException if an executor or a parallelism is given with a
         *                                  batch objective
         */
        public Optimizer build() {
            if (batchObjective != null && (executor != null || parallelism > 1))
                throw new IllegalArgumentException(
                        "executor and parallelism apply to a per-design objective; a batch objective evaluates its own batch");
            return new Optimizer(this);
        }

        /**
         * {@code build().run()}.
         *
         * @return the result of the run, as {@link Optimizer#run()} gives it
         */
        public Result run() {
            return build().run();
        }

        /**
         * {@code build().runAsync()}.
         *
         * @return the future result of the run, as {@link Optimizer#runAsync()} gives it
         */
        public CompletableFuture<Result> runAsync() {
            return build().runAsync();
        }

        /**
         * {@code build().start()}.
         *
         * @return the handle of the run under way, as {@link Optimizer#start()} gives it
         */
        public RunHandle start() {
            return build().start();
        }
    }
}
