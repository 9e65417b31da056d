package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.Limits;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import com.zelkorant.plugin.optimization.miga.Variable;
import com.zelkorant.plugin.optimization.miga.ZoomSchedule;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardOptions;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardServer;
import com.zelkorant.plugin.optimization.miga.dashboard.StopRequest;
import java.io.File;
import java.io.IOException;
import java.io.PrintStream;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.concurrent.Callable;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Supplier;
import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/** The command line of the optimiser: every setting of a run, and what to do with its results. */
@Command(name = "./run", versionProvider = Version.class, sortOptions = false, customSynopsis = "Usage: ${COMMAND-NAME} [OPTION]...", synopsisHeading = "", descriptionHeading = "%n", optionListHeading = "%nOptions:%n",
        footerHeading = "%nExamples:%n",
        description = {
            "Minimises a standard test function, or what a program of yours prints (--command), with the native "
                    + "multi-island genetic algorithm and reports how the search converged. Without options: 10-dimensional Rastrigin, 10 islands of 50, "
                    + "200 generations, seed 1.",
            "With --runs N it repeats the run over seeds S, S+1, ..., S+N-1 and prints the spread of the best "
                    + "values; with --compare it does that for each value of one setting. Each option is given once."},
        footer = {
            "  ${COMMAND-NAME} --function rosenbrock --runs 10 --plot rosenbrock.png",
            "  ${COMMAND-NAME} --function ackley --dimensions 30 --csv history.csv --json result.json",
            "  ${COMMAND-NAME} --compare 'population=20,50,100' --runs 5 --target 0.01 --plot p.svg",
            "  ${COMMAND-NAME} --command 'sim.sh {x}' --lower 0 --upper 1 --dimensions 3 --threads 4",
            "",
            "Ctrl-C stops the run within its current generation and reports the generations before it as "
                    + "cancelled, with its files; with --runs or --compare the runs after it are skipped. A second "
                    + "Ctrl-C quits at once.",
            "",
            "Exit status: 0 on success, 2 for a bad option or value, 1 when the run fails, 130 when Ctrl-C "
                    + "cancelled it, 143 when SIGTERM did."})
public final class OptimizeCommand implements Callable<Integer> {

    /** The exit status of a command that Ctrl-C cancelled: 128 plus the number of SIGINT. */
    static final int CANCELLED_STATUS = 130;

    /** The most threads that --threads and --jobs may ask for, each. */
    static final int MAX_THREADS = 256;

    /** What --plot draws along the x-axis. */
    enum XAxis {
        GENERATIONS, EVALUATIONS;

        @Override
        public String toString() {
            return name().toLowerCase(Locale.ROOT);
        }
    }

    /** What a failed evaluation of --command does. */
    enum FailureMode {
        STOP, NAN;

        @Override
        public String toString() {
            return name().toLowerCase(Locale.ROOT);
        }
    }

    /** The options that --compare may vary: the settings of a single run. */
    static final Set<String> COMPARABLE = Set.of("function", "dimensions", "bits", "lower", "upper", "islands",
            "population", "generations", "crossover", "mutation", "migration-rate", "migration-interval", "elite",
            "tournament", "threads", "time-limit", "target", "stall", "stall-tolerance", "max-evaluations", "stages");

    @Spec
    CommandSpec commandSpec;

    @Option(names = "--command", paramLabel = "'PROGRAM ARG...'",
            description = "Minimise what a program prints instead of a test function: PROGRAM runs once per design, "
                    + "without a shell, in the current directory. It gets the design as arguments ({x} for every "
                    + "value, {x1}, {x2}, ... or {NAME} for one), as one line on standard input and in the environment "
                    + "(MIGA_X, MIGA_X1, ..., MIGA_NAME), each value with 17 significant digits, and prints its value "
                    + "as the last line of standard output. Needs --variables, or --lower and --upper, e.g.%n"
                    + "  --command 'solver --mesh fine {x}'")
    String command;

    @Option(names = "--variables", paramLabel = "FILE",
            description = "The variables of --command, in CSV (a header and a row each) or JSON (an array of objects "
                    + "with those fields); bits default to --bits. Names are letters, digits and _. The CSV header:"
                    + "%n  name,lower,upper,bits")
    File variablesFile;

    @Option(names = "--eval-timeout", paramLabel = "TIME", converter = DurationConverter.class,
            description = "Kill a program of --command that runs longer than this, with the processes it started, "
                    + "and count it as failed (default: none).")
    Duration evalTimeout;

    @Option(names = "--on-failure", paramLabel = "MODE", converter = FailureModeConverter.class, defaultValue = "stop",
            description = "What a failed program of --command does (non-zero exit, no number, timeout): stop ends "
                    + "the run with its message, nan records NaN and goes on (default: ${DEFAULT-VALUE}).")
    FailureMode onFailure;

    @Option(names = "--function", paramLabel = "NAME", converter = FunctionConverter.class,
            completionCandidates = FunctionNames.class, defaultValue = "rastrigin",
            description = "Test function: ${COMPLETION-CANDIDATES} (default: ${DEFAULT-VALUE}).")
    TestFunction function;

    @Option(names = "--dimensions", paramLabel = "N", defaultValue = "10",
            description = "Design variables (default: ${DEFAULT-VALUE}).")
    int dimensions;

    @Option(names = "--bits", paramLabel = "N", defaultValue = "16",
            description = "Bits that encode each variable, 1 to 32 (default: ${DEFAULT-VALUE}).")
    int bits;

    @Option(names = "--lower", paramLabel = "X",
            description = "Lower bound of every variable (default: the function's usual domain).")
    Double lower;

    @Option(names = "--upper", paramLabel = "X",
            description = "Upper bound of every variable (default: the function's usual domain).")
    Double upper;

    @Option(names = "--islands", paramLabel = "N", defaultValue = "10",
            description = "Islands (default: ${DEFAULT-VALUE}).")
    int islands;

    @Option(names = "--population", paramLabel = "N", defaultValue = "50",
            description = "Individuals per island (default: ${DEFAULT-VALUE}).")
    int population;

    @Option(names = "--generations", paramLabel = "N", defaultValue = "200",
            description = "Generations, unless a stop rule ends the run first (default: ${DEFAULT-VALUE}).")
    int generations;

    @Option(names = "--stages", paramLabel = "P1,P2,...", converter = StagesOption.class, defaultValue = "auto",
            description = "Each stage's share of the generations, in percent: the first stage searches the whole "
                    + "domain, each later one the intervals narrowed around the best design so far; 100 is one "
                    + "stage, and auto the kit's strategy: 72,28 with the first stage going on while the best value "
                    + "is still falling fast, and one stage for fewer than " + Optimizer.STAGED_MINIMUM_GENERATIONS
                    + " generations (default: ${DEFAULT-VALUE}).")
    ZoomSchedule stages;

    @Option(names = "--crossover", paramLabel = "RATE", defaultValue = "1.0",
            description = "Chance that a pair of parents is crossed, 0 to 1 (default: ${DEFAULT-VALUE}).")
    double crossover;

    @Option(names = "--mutation", paramLabel = "RATE",
            description = "Chance that one bit flips, 0 to 1 (default: 2 / the bits of a design, dimensions x bits).")
    Double mutation;

    @Option(names = "--migration-rate", paramLabel = "RATE", defaultValue = "0.1",
            description = "Fraction of an island that emigrates at a migration, 0 to 1 (default: ${DEFAULT-VALUE}).")
    double migrationRate;

    @Option(names = "--migration-interval", paramLabel = "N", defaultValue = "5",
            description = "Generations between migrations (default: ${DEFAULT-VALUE}).")
    int migrationInterval;

    @Option(names = "--elite", paramLabel = "N", defaultValue = "2",
            description = "Elite archive per island; at most half the population is kept (default: ${DEFAULT-VALUE}).")
    int elite;

    @Option(names = "--tournament", paramLabel = "FRACTION", defaultValue = "0.1",
            description = "Tournament size as a fraction of the population, 0 to 1; at least one entrant, so a "
                    + "fraction that gives less (0 included) draws each parent at random (default: ${DEFAULT-VALUE}).")
    double tournament;

    @Option(names = "--seed", paramLabel = "N", defaultValue = "1",
            description = "Seed of the random stream; --runs uses this and the seeds after it (default: ${DEFAULT-VALUE}).")
    long seed;

    @Option(names = "--threads", paramLabel = "N", defaultValue = "1",
            description = "Threads that evaluate each generation, at most " + OptimizeCommand.MAX_THREADS
                    + "; the result does not depend on it (default: ${DEFAULT-VALUE}).")
    int threads;

    @Option(names = "--island-threads", paramLabel = "N",
            description = "Threads that evolve the islands of a run, at most " + OptimizeCommand.MAX_THREADS
                    + "; the result does not depend on it (default: the processors, at most --islands).")
    Integer islandThreads;

    @Option(names = "--time-limit", paramLabel = "TIME", converter = DurationConverter.class,
            description = "Stop a run after this long: seconds, or a number with ms, s, m or h, e.g. 500ms, 30s, 2m "
                    + "(default: none).")
    Duration timeLimit;

    @Option(names = "--target", paramLabel = "VALUE",
            description = "Stop a run once its best value is at or below VALUE; --runs and --compare count the runs "
                    + "that reached it and give the median of the evaluations they took, and --compare names the value "
                    + "that the most runs reached, the fastest of those first (default: none).")
    Double target;

    @Option(names = "--stall", paramLabel = "N",
            description = "Stop a run after N generations without an improvement of more than --stall-tolerance "
                    + "(default: none).")
    Integer stall;

    @Option(names = "--stall-tolerance", paramLabel = "X", defaultValue = "0",
            description = "Smallest improvement that counts for --stall (default: ${DEFAULT-VALUE}).")
    double stallTolerance;

    @Option(names = "--max-evaluations", paramLabel = "N",
            description = "Stop a run after this many evaluations, counted at the end of a generation (default: none).")
    Long maxEvaluations;

    @Option(names = "--runs", paramLabel = "N", defaultValue = "1",
            description = "Repeat the run over N seeds and print the median, quartiles, minimum and maximum of the "
                    + "best values (default: ${DEFAULT-VALUE}).")
    int runs;

    @Option(names = "--jobs", paramLabel = "N", defaultValue = "1",
            description = "Runs of --runs and --compare that go at once, at most " + OptimizeCommand.MAX_THREADS
                    + "; the tables and files do not depend on it, and each run's progress is a line when it ends "
                    + "(default: ${DEFAULT-VALUE}).")
    int jobs;

    @Option(names = "--compare", paramLabel = "SETTING=V1,V2,...",
            description = "Run every value of one setting over the same seeds and print one row per value. SETTING "
                    + "is an option above without its dashes, e.g.%n  --compare 'population=20,50,100'")
    String compare;

    @Option(names = "--progress", paramLabel = "MODE", converter = ProgressModeConverter.class, defaultValue = "auto",
            description = "auto: a live bar on a terminal, lines otherwise; bar; or lines (default: ${DEFAULT-VALUE}).")
    Progress.Mode progress;

    @Option(names = "--progress-every", paramLabel = "N", defaultValue = "10",
            description = "Generations between progress lines (default: ${DEFAULT-VALUE}).")
    int progressEvery;

    @Option(names = {"-q", "--quiet"}, description = "Print only the result.")
    boolean quiet;

    @Option(names = "--csv", paramLabel = "FILE",
            description = "Write the history of every generation: number, evaluations, elapsed seconds, batch best, "
                    + "best so far and each island's best (with --runs or --compare, per seed); - for standard output.")
    File csv;

    @Option(names = "--plot", paramLabel = "FILE",
            description = "Draw the best so far against the generation, as SVG or PNG by the file's extension: one "
                    + "run with its islands, the median and quartile band of --runs, or one median per --compare value.")
    File plot;

    @Option(names = "--x-axis", paramLabel = "AXIS", converter = XAxisConverter.class, defaultValue = "generations",
            description = "What --plot draws along the x-axis: generations, or evaluations, which compares runs that "
                    + "spend different evaluations per generation (default: ${DEFAULT-VALUE}).")
    XAxis xAxis;

    @Option(names = "--plot-size", paramLabel = "WxH", converter = PlotSizeConverter.class, defaultValue = "800x500",
            description = "Size of the plot in pixels (default: ${DEFAULT-VALUE}).")
    PlotSize plotSize;

    @Option(names = "--json", paramLabel = "FILE",
            description = "Write the settings and the results as JSON; - for standard output.")
    File json;

    @Option(names = "--mpi",
            description = "Evaluate on the other ranks of an MPI job: start the command on N ranks with mpirun or "
                    + "srun; rank 0 optimises, the others evaluate. Results equal a local run's. The launcher's own "
                    + "Ctrl-C ends every rank within a second, with the launcher's status; kill -USR1 of the "
                    + "launcher ends the job as Ctrl-C ends a local run.")
    boolean mpi;

    @Mixin
    MpiOptions mpiOptions = new MpiOptions();

    @Mixin
    JournalOptions journalOptions = new JournalOptions();

    @Option(names = "--dashboard",
            description = "Serve a live page over the journal of --journal while the runs go, and after they end until "
                    + "Ctrl-C; prints its address (see ./run dashboard --help).")
    boolean dashboard;

    @Mixin
    DashboardOptions dashboardOptions = new DashboardOptions();

    @Mixin
    ProgramOptions programOptions = new ProgramOptions();

    @Option(names = {"-h", "--help"}, usageHelp = true, description = "Show this help and exit.")
    boolean help;

    @Option(names = {"-V", "--version"}, versionHelp = true, description = "Show the version and exit.")
    boolean version;

    PrintStream out = System.out;
    PrintStream err = System.err;

    /** The program and arguments of --command, and the variables of the problem; set by validate(). */
    private List<String> commandWords;
    private List<DesignVariables.Variable> variables;

    /** Evaluations of --command that failed and were recorded as NaN, over every run. */
    AtomicInteger recordedFailures = new AtomicInteger();

    /** Stopped by Ctrl-C: ends the current run and skips the rest. */
    StopSignal stop = new StopSignal();

    /** With --mpi, on rank 0: a fresh objective for each run that evaluates on the workers. */
    Supplier<BatchObjective> distributed;

    /** With --mpi, on rank 0: the listener that prints the last generation if the job is ended. */
    GenerationListener distributedProgress;

    /** With --mpi, on rank 0: the line of how many designs each worker evaluated, for the end. */
    Supplier<String> distributedSummary;

    @Override
    public Integer call() throws Exception {
        validate();
        Comparison comparison = compare == null ? null : Comparison.parse(compare, commandSpec.commandLine());
        List<Experiment.Variant> variants = variants(comparison);
        try {
            if (mpi) return MpiRun.call(this, comparison, variants);
            return run(comparison, variants);
        } finally {
            for (Experiment.Variant variant : variants) variant.settings().programOptions.close();
        }
    }

    /**
     * Performs the runs of every variant on this process (rank 0 with --mpi), and reports them;
     * with --dashboard serves the page from before the first run until Ctrl-C after the last.
     */
    int run(Comparison comparison, List<Experiment.Variant> variants) {
        DashboardServer[] server = new DashboardServer[1];
        try {
            int status = run(comparison, variants, server);
            if (server[0] != null) {
                err.println(ProgramName.get() + ": the dashboard serves on at " + server[0].address() + " until Ctrl-C");
                // A stop request, or Ctrl-C, ended the runs; Ctrl-C now ends the page.
                stop.reset();
                DashboardOptions.serveUntil(stop);
            }
            return status;
        } finally {
            if (server[0] != null) server[0].close();
        }
    }

    private int run(Comparison comparison, List<Experiment.Variant> variants, DashboardServer[] server) {
        Experiment experiment = new Experiment(this, comparison == null ? null : comparison.setting(), variants);
        OutputFiles outputs = outputs(experiment);
        String[] unwritable = outputs.problem();
        if (unwritable != null) throw invalid(unwritable[0], unwritable[1], unwritable[2]);
        // With a file on standard output, standard output holds that file alone.
        PrintStream text = outputs.usesStdout() ? err : out;
        // Each variant says on the same stream when the journal holds its runs.
        for (Experiment.Variant variant : variants) variant.settings().journalOptions.check(text);
        if (dashboard) server[0] = journalOptions.dashboard(dashboardOptions, text);
        if (given("--elite") && elite > population / 2)
            err.println(ProgramName.get() + ": --elite " + elite + " is above half of --population " + population
                    + ": each island keeps an elite of " + population / 2);
        Report report = new Report(this, text);
        if (!quiet) report.header(experiment);
        experiment.run(quiet ? null : Progress.Mode.resolve(progress), text, stop);
        reportRecordedFailures("");
        if (experiment.groups.isEmpty()) {
            text.println("cancelled before the first generation ended");
            return CANCELLED_STATUS;
        }
        report.results(experiment);
        if (distributedSummary != null) text.println(distributedSummary.get());
        if (commandSpec.commandLine().getParseResult().originalArgs().isEmpty()) report.plotHint();
        text.flush();
        if (outputs.write(out, err) > 0) return 1;
        return experiment.cancelled() ? CANCELLED_STATUS : 0;
    }

    /**
     * Says on standard error how many of this process's programs failed and were recorded as
     * NaN (with --on-failure nan), if any; {@code where} names the process ("rank 2: ") or is empty.
     */
    void reportRecordedFailures(String where) {
        int failures = recordedFailures.get();
        if (failures > 0)
            err.println(ProgramName.get() + ": " + where + Report.count(failures, "evaluation")
                    + " of the program failed and " + (failures == 1 ? "was" : "were") + " recorded as NaN");
    }

    /** The files that the options ask for, with what goes into each. */
    private OutputFiles outputs(Experiment experiment) {
        return new OutputFiles()
                .keptElsewhere("--journal", journalOptions.journal)
                .add("--csv", csv, stream -> HistoryCsv.write(stream, experiment))
                .add("--json", json, stream -> JsonReport.write(stream, experiment))
                .add("--plot", plot, stream -> ConvergencePlot.write(stream, ConvergencePlot.Format.of(plot), plotSize,
                        experiment));
    }

    /** The variants of this command that the comparison asks for, or this command alone. */
    private List<Experiment.Variant> variants(Comparison comparison) {
        List<Experiment.Variant> variants = new ArrayList<>();
        if (comparison == null) {
            variants.add(new Experiment.Variant(null, this));
            return variants;
        }
        List<String> arguments = new ArrayList<>(commandSpec.commandLine().getParseResult().originalArgs());
        for (String value : comparison.values()) {
            List<String> variantArguments = new ArrayList<>(arguments);
            variantArguments.add("--" + comparison.setting() + "=" + value);
            OptimizeCommand variant = new OptimizeCommand();
            variant.err = err;
            variant.recordedFailures = recordedFailures;
            CommandLine line = NumberConverter.register(new CommandLine(variant));
            line.setOverwrittenOptionsAllowed(true);
            try {
                line.parseArgs(variantArguments.toArray(String[]::new));
                variant.validate();
            } catch (ParameterException e) {
                String why = e.getMessage().lines().findFirst().orElse("").replaceFirst("^Invalid value for option ", "");
                throw invalid("--compare", compare, "gives " + why);
            }
            variants.add(new Experiment.Variant(value, variant));
        }
        return variants;
    }

    /** Rejects values that parse but that no run can use, naming the option and the value. */
    void validate() {
        validateObjective();
        atLeast("--dimensions", dimensions, 1);
        if (bits < 1 || bits > 32) throw invalid("--bits", bits, "is not between 1 and 32");
        atLeast("--islands", islands, 1);
        atLeast("--population", population, 1);
        atLeast("--generations", generations, 1);
        fraction("--crossover", crossover);
        if (mutation != null) fraction("--mutation", mutation);
        fraction("--migration-rate", migrationRate);
        atLeast("--migration-interval", migrationInterval, 1);
        atLeast("--elite", elite, 0);
        fraction("--tournament", tournament);
        atLeast("--threads", threads, 1);
        atMost("--threads", threads, MAX_THREADS);
        if (islandThreads != null) {
            atLeast("--island-threads", islandThreads, 1);
            atMost("--island-threads", islandThreads, MAX_THREADS);
        }
        if (dashboard && journalOptions.journal == null) throw invalid("--dashboard", "true", "needs --journal");
        for (String option : List.of("--port", "--bind")) {
            if (!dashboard && given(option)) throw invalid(option, originalValue(option), "needs --dashboard");
        }
        if (mpi && threads > 1)
            throw invalid("--threads", threads, "applies to a local run; with --mpi the other ranks evaluate");
        mpiOptions.check(mpi);
        if (target != null && !Double.isFinite(target))
            throw invalid("--target", target, "is not a finite number, such as 0 or 0.01");
        if (stall != null) atLeast("--stall", stall, 1);
        if (Double.isNaN(stallTolerance))
            throw invalid("--stall-tolerance", stallTolerance, "is not a number: it must be a number of at least 0");
        if (stallTolerance < 0.0) throw invalid("--stall-tolerance", stallTolerance, "is below 0");
        if (maxEvaluations != null && maxEvaluations < 1)
            throw invalid("--max-evaluations", maxEvaluations, "is below the least value 1");
        atLeast("--runs", runs, 1);
        atLeast("--jobs", jobs, 1);
        atMost("--jobs", jobs, MAX_THREADS);
        atLeast("--progress-every", progressEvery, 1);
        finite("--lower", lower);
        finite("--upper", upper);
        if (lowerBound() >= upperBound()) {
            String option = lower != null ? "--lower" : "--upper";
            throw invalid(option, lower != null ? lower : upper, lower != null
                    ? "is not below the upper bound " + Numbers.compact(upperBound())
                    : "is not above the lower bound " + Numbers.compact(lowerBound()));
        }
        if (plot != null && ConvergencePlot.Format.of(plot) == null)
            throw invalid("--plot", plot, "does not end in .svg or .png");
        // A generation's designs cross into Java and are copied for the objective and the books
        // a few times over.
        long bytes = 8L * dimensions * 4L * islands * population;
        long heap = Runtime.getRuntime().maxMemory();
        if (bytes > heap)
            throw tooBig("need about " + megabytes(bytes) + " of memory, more than the " + megabytes(heap)
                    + " this JVM may use");
        if ((long) islands * population * dimensions > Integer.MAX_VALUE)
            throw tooBig("give more than " + Integer.MAX_VALUE + " design values per generation");
    }

    /**
     * A run too big for this JVM, refused under the size that made it so: of --dimensions (or
     * --variables), --islands and --population, the one given that is the most above its
     * default, with all three sizes in the message.
     */
    private ParameterException tooBig(String why) {
        String[] options = {"--dimensions", "--islands", "--population"};
        long[] values = {dimensions, islands, population};
        int biggest = 0;
        double most = Double.NEGATIVE_INFINITY;
        for (int i = 0; i < options.length; i++) {
            boolean fromFile = i == 0 && variablesFile != null;
            if (!given(options[i]) && !fromFile) continue;
            double ratio = (double) values[i]
                    / Long.parseLong(commandSpec.findOption(options[i]).defaultValue());
            if (ratio > most) {
                most = ratio;
                biggest = i;
            }
        }
        String sizes = Report.count(dimensions, "dimension") + " on " + Report.count(islands, "island") + " of "
                + population;
        if (biggest == 0 && variablesFile != null)
            return invalid("--variables", variablesFile, "declares too many variables: " + sizes + " " + why);
        return invalid(options[biggest], values[biggest], "makes the run too big: " + sizes + " " + why);
    }

    /** The program and the variables of --command, checked; the test function needs neither. */
    private void validateObjective() {
        String program = programOptions.program(command);
        if (program == null) {
            for (String option : List.of("--variables", "--eval-timeout", "--on-failure")) {
                if (given(option)) throw invalid(option, originalValue(option), "needs --command");
            }
            return;
        }
        if (given("--function")) throw invalid("--function", function.label(), "cannot be used with --command");
        try {
            commandWords = CommandWords.split(program);
        } catch (IllegalArgumentException e) {
            throw invalid(programOptions.programOption(), program, e.getMessage());
        }
        if (variablesFile != null) {
            try {
                variables = DesignVariables.read(variablesFile.toPath(), bits);
            } catch (IOException e) {
                throw invalid("--variables", variablesFile, "cannot be read: " + OutputFiles.reason(e));
            } catch (IllegalArgumentException e) {
                throw invalid("--variables", variablesFile, e.getMessage());
            }
            dimensions = variables.size();
        } else {
            if (lower == null || upper == null)
                throw invalid(programOptions.programOption(), program,
                        "needs --variables, or --lower and --upper for every variable");
            variables = null;
        }
        try {
            objective(new StopSignal());
        } catch (IllegalArgumentException e) {
            throw invalid(programOptions.programOption(), program, e.getMessage());
        }
        programOptions.check(commandWords, program);
    }

    /** Whether the option was given on the command line. */
    private boolean given(String option) {
        if (commandSpec == null) return false;
        CommandLine.ParseResult result = commandSpec.commandLine().getParseResult();
        return result != null && result.hasMatchedOption(option);
    }

    private String originalValue(String option) {
        List<String> values = commandSpec.commandLine().getParseResult().matchedOption(option).stringValues();
        return values.isEmpty() ? "" : values.get(values.size() - 1);
    }

    /** The names of the variables: those of --variables, or x1, x2, ... */
    List<String> variableNames() {
        List<String> names = new ArrayList<>();
        for (int i = 0; i < dimensions; i++) names.add(variables != null ? variables.get(i).name() : "x" + (i + 1));
        return names;
    }

    /** The variables of --variables, or null. */
    List<DesignVariables.Variable> variables() {
        return variables;
    }

    /** The program of --command as given, split into words, or null for a test function. */
    List<String> commandWords() {
        return commandWords;
    }

    /** What the output calls the objective: the test function's name, or the program's. */
    String objectiveLabel() {
        if (commandWords == null) return function.label();
        return ProgramLabel.of(commandWords);
    }

    /** The problem of a run: the declared variables, or dimensions equal ones. */
    Problem problem() {
        if (variables == null) return Problem.of(dimensions, lowerBound(), upperBound(), bits);
        List<Variable> list = new ArrayList<>();
        for (DesignVariables.Variable v : variables) list.add(new Variable(v.lower(), v.upper(), v.bits()));
        return Problem.of(list);
    }

    /**
     * The objective of a run: the test function, or the program of --command. Every place
     * that evaluates designs of these settings builds it here, once validate() has accepted
     * them, so that they all evaluate alike.
     */
    DesignObjective objective(StopSignal stopSignal) {
        if (commandWords == null) {
            TestFunction f = function;
            return f::value;
        }
        return programOptions.worker(this, stopSignal);
    }

    private FailurePolicy failurePolicy;

    /** What a failed evaluation of the program does, for every run of these settings. */
    synchronized FailurePolicy failurePolicy() {
        if (failurePolicy == null) failurePolicy = new FailurePolicy(onFailure == FailureMode.NAN, err, recordedFailures);
        return failurePolicy;
    }

    /** A duration in seconds for messages, e.g. 2.5s. */
    static String seconds(Duration duration) {
        return Numbers.compact(duration.toNanos() / 1e9) + "s";
    }

    double lowerBound() {
        return lower != null ? lower : function.lower();
    }

    double upperBound() {
        return upper != null ? upper : function.upper();
    }

    /** The generations of each stage of a run: the schedule of --stages, or the kit's default. */
    List<Integer> stagePlan() {
        return Optimizer.stagePlan(stages, generations);
    }

    /** The mutation rate a run uses: the option's, or the kit's default for the problem. */
    double mutationRate() {
        return mutation != null ? mutation : Optimizer.defaultMutationRate(problem());
    }

    /**
     * A ready optimiser for one seed, reporting each generation to the listener if there is one,
     * counting the designs that reach the objective in {@code calls}, and ending early once the
     * stop signal is stopped.
     */
    Optimizer optimizer(long runSeed, GenerationListener listener, StopSignal stopSignal, ObjectiveCalls calls) {
        Optimizer.Builder builder = (distributed != null ? Optimizer.minimizingBatch(problem(), calls.countingBatches(distributed.get()))
                : commandWords != null ? Optimizer.minimizingBatch(problem(), calls.countingBatches(programOptions.local(this)))
                : Optimizer.minimizing(problem(), calls.countingDesigns(objective(stopSignal))).parallelism(threads))
                .islands(islands)
                .populationSize(population)
                .generations(generations)
                .crossoverRate(crossover)
                .mutationRate(mutationRate())
                .migrationRate(migrationRate)
                .migrationInterval(migrationInterval)
                .eliteSize(elite)
                .relativeTournamentSize(tournament)
                .seed(runSeed)
                .stopSignal(stopSignal);
        if (stages != null) builder.zooming(stages);
        if (islandThreads != null) builder.islandThreads(islandThreads);
        if (listener != null) builder.listener(listener);
        if (distributedProgress != null) builder.listener(distributedProgress);
        if (timeLimit != null) builder.limit(Limits.byTime(timeLimit));
        if (target != null) builder.limit(Limits.byTarget(target));
        if (stall != null) builder.limit(Limits.bySteadyFitness(stall, stallTolerance));
        if (maxEvaluations != null) builder.limit(Limits.byEvaluations(maxEvaluations));
        StopRequest stopRequest = journalOptions.apply(builder, this, stopSignal);
        Optimizer optimizer = builder.build();
        if (stopRequest != null) stopRequest.watch(optimizer.runKey().text());
        journalOptions.announce(optimizer, quiet);
        return optimizer;
    }

    private static String megabytes(long bytes) {
        return bytes >= 10L << 30 ? (bytes >> 30) + " GB" : (bytes >> 20) + " MB";
    }

    private void atMost(String option, long value, long most) {
        if (value > most) throw invalid(option, value, "is above the largest value " + most);
    }

    private void atLeast(String option, long value, long least) {
        if (value < least) throw invalid(option, value, "is below the least value " + least);
    }

    private void fraction(String option, double value) {
        if (!(value >= 0.0 && value <= 1.0)) throw invalid(option, value, "is not between 0 and 1");
    }

    private void finite(String option, Double value) {
        if (value != null && !Double.isFinite(value)) throw invalid(option, value, "is not a finite number");
    }

    private ParameterException invalid(String option, Object value, String why) {
        // A number as it was written (nan, 1e-3), when it is the option's own.
        String text = value instanceof Double d ? given(option) ? originalValue(option) : Numbers.compact(d)
                : String.valueOf(value);
        return new ParameterException(commandSpec.commandLine(),
                "Invalid value for option '" + option + "': '" + text + "' " + why);
    }

    /** The command-line names of the functions, for --help. */
    static final class FunctionNames implements Iterable<String> {
        @Override
        public Iterator<String> iterator() {
            List<String> names = new ArrayList<>();
            for (TestFunction f : TestFunction.values()) names.add(f.label());
            return names.iterator();
        }
    }

    static final class FunctionConverter implements CommandLine.ITypeConverter<TestFunction> {
        @Override
        public TestFunction convert(String value) {
            TestFunction f = TestFunction.byLabel(value);
            if (f == null) {
                throw new CommandLine.TypeConversionException("'" + value + "' is not one of "
                        + String.join(", ", new FunctionNames()));
            }
            return f;
        }
    }

    /** An option's value among an enum's constants, by name in any case; the message lists them. */
    abstract static class EnumConverter<E extends Enum<E>> implements CommandLine.ITypeConverter<E> {
        private final Class<E> type;

        EnumConverter(Class<E> type) {
            this.type = type;
        }

        @Override
        public E convert(String value) {
            List<String> names = new ArrayList<>();
            for (E constant : type.getEnumConstants()) {
                if (constant.name().equalsIgnoreCase(value)) return constant;
                names.add(constant.name().toLowerCase(Locale.ROOT));
            }
            throw new CommandLine.TypeConversionException("'" + value + "' is not one of " + String.join(", ", names));
        }
    }

    static final class XAxisConverter extends EnumConverter<XAxis> {
        XAxisConverter() {
            super(XAxis.class);
        }
    }

    static final class FailureModeConverter extends EnumConverter<FailureMode> {
        FailureModeConverter() {
            super(FailureMode.class);
        }
    }

    static final class ProgressModeConverter extends EnumConverter<Progress.Mode> {
        ProgressModeConverter() {
            super(Progress.Mode.class);
        }
    }

    /** A duration: plain seconds, or a number followed by ms, s, m or h. */
    static final class DurationConverter implements CommandLine.ITypeConverter<Duration> {
        @Override
        public Duration convert(String value) {
            String text = value.trim().toLowerCase(Locale.ROOT);
            double scale = 1.0;
            String[][] units = {{"ms", "0.001"}, {"s", "1"}, {"m", "60"}, {"h", "3600"}};
            for (String[] unit : units) {
                if (text.endsWith(unit[0])) {
                    scale = Double.parseDouble(unit[1]);
                    text = text.substring(0, text.length() - unit[0].length());
                    break;
                }
            }
            try {
                double seconds = Double.parseDouble(text) * scale;
                if (!Double.isFinite(seconds) || seconds > 1e9) throw new NumberFormatException();
                Duration duration = Duration.ofNanos(Math.round(seconds * 1e9));
                if (duration.isNegative() || duration.isZero())
                    throw new CommandLine.TypeConversionException("'" + value + "' is not above 0");
                return duration;
            } catch (NumberFormatException e) {
                throw new CommandLine.TypeConversionException("'" + value + "' is not a time such as 30, 500ms, 30s or 2m");
            }
        }
    }

    /** A plot size in pixels, such as 800x500. */
    record PlotSize(int width, int height) {
        @Override
        public String toString() {
            return width + "x" + height;
        }
    }

    static final class PlotSizeConverter implements CommandLine.ITypeConverter<PlotSize> {
        @Override
        public PlotSize convert(String value) {
            String[] parts = value.toLowerCase(Locale.ROOT).split("x", -1);
            try {
                if (parts.length == 2) {
                    int width = Integer.parseInt(parts[0].trim());
                    int height = Integer.parseInt(parts[1].trim());
                    if (width >= 300 && height >= 200 && width <= 10000 && height <= 10000) return new PlotSize(width, height);
                }
            } catch (NumberFormatException e) {
                // falls through to the message below
            }
            throw new CommandLine.TypeConversionException("'" + value + "' is not a size such as 800x500 (width 300 to 10000, height 200 to 10000)");
        }
    }
}
