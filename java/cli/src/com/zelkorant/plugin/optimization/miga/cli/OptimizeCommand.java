package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardOptions;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardServer;
import com.zelkorant.plugin.optimization.miga.dashboard.StopRequest;
import java.io.File;
import java.io.PrintStream;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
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

    /** The options that --compare may vary: the settings of a single run. */
    static final Set<String> COMPARABLE = Set.of("function", "dimensions", "bits", "lower", "upper", "islands",
            "population", "generations", "crossover", "mutation", "migration-rate", "migration-interval", "elite",
            "tournament", "threads", "time-limit", "target", "stall", "stall-tolerance", "max-evaluations", "stages");

    @Spec
    CommandSpec commandSpec;

    // The groups of options, in the order of --help: picocli lists a mixin's options where it is declared.
    @Mixin
    ObjectiveOptions objectiveOptions = new ObjectiveOptions();

    @Mixin
    ProblemOptions problemOptions = new ProblemOptions();

    @Mixin
    AlgorithmOptions algorithmOptions = new AlgorithmOptions();

    @Mixin
    StoppingOptions stoppingOptions = new StoppingOptions();

    @Mixin
    ExperimentOptions experimentOptions = new ExperimentOptions();

    @Mixin
    OutputOptions outputOptions = new OutputOptions();

    @Mixin
    ClusterOptions clusterOptions = new ClusterOptions();

    @Mixin
    JournalOptions journalOptions = new JournalOptions();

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
        Comparison comparison = experimentOptions.comparison();
        List<Experiment.Variant> variants = variants(comparison);
        try {
            if (clusterOptions.mpi) return MpiRun.call(this, comparison, variants);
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
        OutputFiles outputs = outputOptions.files(experiment, journalOptions.journal);
        String[] unwritable = outputs.problem();
        if (unwritable != null) throw invalid(unwritable[0], unwritable[1], unwritable[2]);
        // With a file on standard output, standard output holds that file alone.
        PrintStream text = outputs.usesStdout() ? err : out;
        // Each variant says on the same stream when the journal holds its runs.
        for (Experiment.Variant variant : variants) variant.settings().journalOptions.check(text);
        if (journalOptions.dashboard) server[0] = journalOptions.dashboard(dashboardOptions, text);
        AlgorithmOptions algorithm = algorithmOptions;
        if (OptionChecks.given(commandSpec, "--elite") && algorithm.elite > algorithm.population / 2)
            err.println(ProgramName.get() + ": --elite " + algorithm.elite + " is above half of --population "
                    + algorithm.population + ": each island keeps an elite of " + algorithm.population / 2);
        Report report = new Report(this, text);
        boolean quiet = outputOptions.quiet;
        if (!quiet) report.header(experiment);
        experiment.run(quiet ? null : Progress.Mode.resolve(outputOptions.progress), text, stop);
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
                throw invalid("--compare", experimentOptions.compare, "gives " + why);
            }
            variants.add(new Experiment.Variant(value, variant));
        }
        return variants;
    }

    /**
     * Rejects values that parse but that no run can use, naming the option and the value. Each
     * group checks its own options; the order of the steps is the order in which a command line
     * with several bad values has always been told of them, first error first.
     */
    void validate() {
        objectiveOptions.validate(this);
        problemOptions.validateSizes();
        algorithmOptions.validate();
        journalOptions.validateDashboard();
        clusterOptions.validate(algorithmOptions);
        stoppingOptions.validate();
        experimentOptions.validate();
        outputOptions.validateProgress();
        problemOptions.validateBounds(objectiveOptions.function);
        outputOptions.validatePlot();
        validateGenerationSize();
    }

    /** Refuses a generation too large for this JVM: the problem's size times the islands'. */
    private void validateGenerationSize() {
        int dimensions = problemOptions.dimensions;
        int islands = algorithmOptions.islands;
        int population = algorithmOptions.population;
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
        int dimensions = problemOptions.dimensions;
        int islands = algorithmOptions.islands;
        int population = algorithmOptions.population;
        File variablesFile = objectiveOptions.variablesFile;
        String[] options = {"--dimensions", "--islands", "--population"};
        long[] values = {dimensions, islands, population};
        int biggest = 0;
        double most = Double.NEGATIVE_INFINITY;
        for (int i = 0; i < options.length; i++) {
            boolean fromFile = i == 0 && variablesFile != null;
            if (!OptionChecks.given(commandSpec, options[i]) && !fromFile) continue;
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

    /** The names of the variables: those of --variables, or x1, x2, ... */
    List<String> variableNames() {
        List<DesignVariables.Variable> variables = variables();
        List<String> names = new ArrayList<>();
        for (int i = 0; i < problemOptions.dimensions; i++)
            names.add(variables != null ? variables.get(i).name() : "x" + (i + 1));
        return names;
    }

    /** The variables of --variables, or null. */
    List<DesignVariables.Variable> variables() {
        return objectiveOptions.variables();
    }

    /** The program of --command as given, split into words, or null for a test function. */
    List<String> commandWords() {
        return objectiveOptions.commandWords();
    }

    /** What the output calls the objective: the test function's name, or the program's. */
    String objectiveLabel() {
        return objectiveOptions.label();
    }

    /** The problem of a run: the declared variables, or dimensions equal ones. */
    Problem problem() {
        return problemOptions.problem(variables(), objectiveOptions.function);
    }

    /**
     * The objective of a run: the test function, or the program of --command. Every place
     * that evaluates designs of these settings builds it here, once validate() has accepted
     * them, so that they all evaluate alike.
     */
    DesignObjective objective(StopSignal stopSignal) {
        if (commandWords() == null) {
            TestFunction f = objectiveOptions.function;
            return f::value;
        }
        return programOptions.worker(this, stopSignal);
    }

    private FailurePolicy failurePolicy;

    /** What a failed evaluation of the program does, for every run of these settings. */
    synchronized FailurePolicy failurePolicy() {
        if (failurePolicy == null)
            failurePolicy = new FailurePolicy(objectiveOptions.onFailure == ObjectiveOptions.FailureMode.NAN, err,
                    recordedFailures);
        return failurePolicy;
    }

    /** A duration in seconds for messages, e.g. 2.5s. */
    static String seconds(Duration duration) {
        return Numbers.compact(duration.toNanos() / 1e9) + "s";
    }

    double lowerBound() {
        return problemOptions.lowerBound(objectiveOptions.function);
    }

    double upperBound() {
        return problemOptions.upperBound(objectiveOptions.function);
    }

    /** The generations of each stage of a run: the schedule of --stages, or the kit's default. */
    List<Integer> stagePlan() {
        return Optimizer.stagePlan(algorithmOptions.stages, algorithmOptions.generations);
    }

    /** The mutation rate a run uses: the option's, or the kit's default for the problem. */
    double mutationRate() {
        Double mutation = algorithmOptions.mutation;
        return mutation != null ? mutation : Optimizer.defaultMutationRate(problem());
    }

    /**
     * A ready optimiser for one seed, reporting each generation to the listener if there is one,
     * counting the designs that reach the objective in {@code calls}, and ending early once the
     * stop signal is stopped.
     */
    Optimizer optimizer(long runSeed, GenerationListener listener, StopSignal stopSignal, ObjectiveCalls calls) {
        Optimizer.Builder builder = distributed != null
                ? Optimizer.minimizingBatch(problem(), calls.countingBatches(distributed.get()))
                : commandWords() != null
                ? Optimizer.minimizingBatch(problem(), calls.countingBatches(programOptions.local(this)))
                : Optimizer.minimizing(problem(), calls.countingDesigns(objective(stopSignal)))
                        .parallelism(algorithmOptions.threads);
        algorithmOptions.apply(builder, mutationRate(), runSeed).stopSignal(stopSignal);
        if (listener != null) builder.listener(listener);
        if (distributedProgress != null) builder.listener(distributedProgress);
        stoppingOptions.apply(builder);
        StopRequest stopRequest = journalOptions.apply(builder, this, stopSignal);
        Optimizer optimizer = builder.build();
        if (stopRequest != null) stopRequest.watch(optimizer.runKey().text());
        journalOptions.announce(optimizer, outputOptions.quiet);
        return optimizer;
    }

    private static String megabytes(long bytes) {
        return bytes >= 10L << 30 ? (bytes >> 30) + " GB" : (bytes >> 20) + " MB";
    }

    private ParameterException invalid(String option, Object value, String why) {
        return OptionChecks.invalid(commandSpec, option, value, why);
    }
}
