package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.Limits;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.File;
import java.io.PrintStream;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.concurrent.Callable;
import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/** The command line of the optimiser: every setting of a run, and what to do with its results. */
@Command(name = "./run", sortOptions = false, customSynopsis = "Usage: ./run [OPTION]...", synopsisHeading = "", descriptionHeading = "%n", optionListHeading = "%nOptions:%n",
        footerHeading = "%nExamples:%n",
        description = {
            "Minimises a standard test function with the native multi-island genetic algorithm and reports "
                    + "how the search converged. Without options: 10-dimensional Rastrigin, 10 islands of 50, "
                    + "200 generations, seed 1.",
            "With --runs N it repeats the run over seeds S, S+1, ..., S+N-1 and prints the spread of the best "
                    + "values; with --compare it does that for each value of one setting."},
        footer = {
            "  ./run --function rosenbrock --runs 10 --plot rosenbrock.png",
            "  ./run --function ackley --dimensions 30 --csv history.csv --json result.json",
            "  ./run --compare 'population=20,50,100' --runs 5 --target 0.01 --plot p.svg",
            "",
            "Ctrl-C stops the run within its current generation and reports the generations before it as "
                    + "cancelled, with its files; with --runs or --compare the runs after it are skipped. A second "
                    + "Ctrl-C quits at once.",
            "",
            "Exit status: 0 on success, 2 for a bad option or value, 1 when the run fails, 130 when Ctrl-C "
                    + "cancelled it."})
public final class OptimizeCommand implements Callable<Integer> {

    /** The exit status of a command that Ctrl-C cancelled: 128 plus the number of SIGINT. */
    static final int CANCELLED_STATUS = 130;

    /** The options that --compare may vary: the settings of a single run. */
    static final Set<String> COMPARABLE = Set.of("function", "dimensions", "bits", "lower", "upper", "islands",
            "population", "generations", "crossover", "mutation", "migration-rate", "migration-interval", "elite",
            "tournament", "threads", "time-limit", "target", "stall", "stall-tolerance", "max-evaluations");

    @Spec
    CommandSpec commandSpec;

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

    @Option(names = "--crossover", paramLabel = "RATE", defaultValue = "1.0",
            description = "Chance that a pair of parents is crossed, 0 to 1 (default: ${DEFAULT-VALUE}).")
    double crossover;

    @Option(names = "--mutation", paramLabel = "RATE",
            description = "Chance that one bit flips, 0 to 1 (default: 2 / (dimensions x bits)).")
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
            description = "Tournament size as a fraction of the population, above 0 and at most 1; at least one "
                    + "entrant (default: ${DEFAULT-VALUE}).")
    double tournament;

    @Option(names = "--seed", paramLabel = "N", defaultValue = "1",
            description = "Seed of the random stream; --runs uses this and the seeds after it (default: ${DEFAULT-VALUE}).")
    long seed;

    @Option(names = "--threads", paramLabel = "N", defaultValue = "1",
            description = "Threads that evaluate each generation; the result does not depend on it (default: ${DEFAULT-VALUE}).")
    int threads;

    @Option(names = "--time-limit", paramLabel = "TIME", converter = DurationConverter.class,
            description = "Stop a run after this long: seconds, or a number with ms, s, m or h, e.g. 500ms, 30s, 2m "
                    + "(default: none).")
    Duration timeLimit;

    @Option(names = "--target", paramLabel = "VALUE",
            description = "Stop a run once its best value is at or below VALUE; --runs and --compare count the runs "
                    + "that reached it (default: none).")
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

    @Option(names = "--compare", paramLabel = "SETTING=V1,V2,...",
            description = "Run every value of one setting over the same seeds and print one row per value, e.g. "
                    + "'population=20,50,100'. SETTING is an option above without its dashes.")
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
                    + "best so far and each island's best (with --runs or --compare, per seed).")
    File csv;

    @Option(names = "--plot", paramLabel = "FILE",
            description = "Draw the best so far against the generation, as SVG or PNG by the file's extension: one "
                    + "run with its islands, the median and quartile band of --runs, or one median per --compare value.")
    File plot;

    @Option(names = "--plot-size", paramLabel = "WxH", converter = PlotSizeConverter.class, defaultValue = "800x500",
            description = "Size of the plot in pixels (default: ${DEFAULT-VALUE}).")
    PlotSize plotSize;

    @Option(names = "--json", paramLabel = "FILE", description = "Write the settings and the results as JSON.")
    File json;

    @Option(names = {"-h", "--help"}, usageHelp = true, description = "Show this help and exit.")
    boolean help;

    PrintStream out = System.out;

    /** Stopped by Ctrl-C: ends the current run and skips the rest. */
    StopSignal stop = new StopSignal();

    @Override
    public Integer call() throws Exception {
        validate();
        Comparison comparison = compare == null ? null : Comparison.parse(compare, commandSpec.commandLine());
        Experiment experiment = new Experiment(this, comparison == null ? null : comparison.setting(),
                variants(comparison));
        Report report = new Report(this, out);
        if (!quiet) report.header(experiment);
        experiment.run(quiet ? null : Progress.Mode.resolve(progress), out, stop);
        if (experiment.groups.isEmpty()) {
            out.println("cancelled before the first generation ended");
            return CANCELLED_STATUS;
        }
        report.results(experiment);
        if (csv != null) HistoryCsv.write(csv, experiment);
        if (json != null) JsonReport.write(json, experiment);
        if (plot != null) ConvergencePlot.write(plot, plotSize, experiment);
        return experiment.cancelled() ? CANCELLED_STATUS : 0;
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
            CommandLine line = new CommandLine(variant);
            line.setOverwrittenOptionsAllowed(true);
            line.parseArgs(variantArguments.toArray(String[]::new));
            variant.validate();
            variants.add(new Experiment.Variant(value, variant));
        }
        return variants;
    }

    /** Rejects values that parse but that no run can use, naming the option and the value. */
    void validate() {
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
        if (!(tournament > 0.0 && tournament <= 1.0)) throw invalid("--tournament", tournament, "is not above 0 and at most 1");
        atLeast("--threads", threads, 1);
        if (target != null && Double.isNaN(target)) throw invalid("--target", target, "is not a number");
        if (stall != null) atLeast("--stall", stall, 1);
        if (!(stallTolerance >= 0.0)) throw invalid("--stall-tolerance", stallTolerance, "is below 0");
        if (maxEvaluations != null && maxEvaluations < 1)
            throw invalid("--max-evaluations", maxEvaluations, "is below the least value 1");
        atLeast("--runs", runs, 1);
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
        if ((long) islands * population * dimensions > Integer.MAX_VALUE)
            throw invalid("--population", population, "gives more than " + Integer.MAX_VALUE
                    + " design values per generation with " + islands + " islands and " + dimensions + " dimensions");
    }

    double lowerBound() {
        return lower != null ? lower : function.lower();
    }

    double upperBound() {
        return upper != null ? upper : function.upper();
    }

    /** The mutation rate a run uses: the option's, or the kit's default for the problem. */
    double mutationRate() {
        return mutation != null ? mutation : Optimizer.defaultMutationRate(problem());
    }

    /** The problem of every run: the function's variables with the bounds and bits asked for. */
    Problem problem() {
        return Problem.of(dimensions, lowerBound(), upperBound(), bits);
    }

    /**
     * A ready optimiser for one seed, reporting each generation to the listener if there is one
     * and ending early once the stop signal is stopped.
     */
    Optimizer optimizer(long runSeed, GenerationListener listener, StopSignal stopSignal) {
        Problem problem = problem();
        TestFunction f = function;
        Optimizer.Builder builder = Optimizer.minimizing(problem, f::value)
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
                .parallelism(threads)
                .stopSignal(stopSignal);
        if (listener != null) builder.listener(listener);
        if (timeLimit != null) builder.limit(Limits.byTime(timeLimit));
        if (target != null) builder.limit(Limits.byTarget(target));
        if (stall != null) builder.limit(Limits.bySteadyFitness(stall, stallTolerance));
        if (maxEvaluations != null) builder.limit(Limits.byEvaluations(maxEvaluations));
        return builder.build();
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
        String text = value instanceof Double d ? Numbers.compact(d) : String.valueOf(value);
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

    static final class ProgressModeConverter implements CommandLine.ITypeConverter<Progress.Mode> {
        @Override
        public Progress.Mode convert(String value) {
            for (Progress.Mode mode : Progress.Mode.values()) {
                if (mode.name().equalsIgnoreCase(value)) return mode;
            }
            throw new CommandLine.TypeConversionException("'" + value + "' is not one of auto, bar, lines");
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
                    if (width >= 50 && height >= 50 && width <= 10000 && height <= 10000) return new PlotSize(width, height);
                }
            } catch (NumberFormatException e) {
                // falls through to the message below
            }
            throw new CommandLine.TypeConversionException("'" + value + "' is not a size such as 800x500 (50 to 10000 each)");
        }
    }
}
