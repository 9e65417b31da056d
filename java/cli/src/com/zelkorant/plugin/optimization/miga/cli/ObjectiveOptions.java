package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.File;
import java.io.IOException;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.Locale;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/**
 * What a run minimises: a test function, or a program of the user's (--command) with its
 * variables and what its failures do. The ways to run the program are {@link ProgramOptions}.
 */
final class ObjectiveOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    /** What a failed evaluation of --command does. */
    enum FailureMode {
        STOP, NAN;

        @Override
        public String toString() {
            return name().toLowerCase(Locale.ROOT);
        }
    }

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

    @Option(names = "--eval-timeout", paramLabel = "TIME", converter = OptionConverters.DurationConverter.class,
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

    /** The program and arguments of --command, and the variables of the problem; set by validate(). */
    private List<String> commandWords;
    private List<DesignVariables.Variable> variables;

    /**
     * Checks the program and the variables of --command (and reads the variables, which set the
     * dimensions); the test function needs neither.
     */
    void validate(OptimizeCommand settings) {
        ProgramOptions programOptions = settings.programOptions;
        ProblemOptions problem = settings.problemOptions;
        String program = programOptions.program(command);
        if (program == null) {
            for (String option : List.of("--variables", "--eval-timeout", "--on-failure")) {
                if (OptionChecks.given(commandSpec, option))
                    throw invalid(option, OptionChecks.originalValue(commandSpec, option), "needs --command");
            }
            return;
        }
        if (OptionChecks.given(commandSpec, "--function"))
            throw invalid("--function", function.label(), "cannot be used with --command");
        try {
            commandWords = CommandWords.split(program);
        } catch (IllegalArgumentException e) {
            throw invalid(programOptions.programOption(), program, e.getMessage());
        }
        if (variablesFile != null) {
            try {
                variables = DesignVariables.read(variablesFile.toPath(), problem.bits);
            } catch (IOException e) {
                throw invalid("--variables", variablesFile, "cannot be read: " + OutputFiles.reason(e));
            } catch (IllegalArgumentException e) {
                throw invalid("--variables", variablesFile, e.getMessage());
            }
            problem.dimensions = variables.size();
        } else {
            if (problem.lower == null || problem.upper == null)
                throw invalid(programOptions.programOption(), program,
                        "needs --variables, or --lower and --upper for every variable");
            variables = null;
        }
        try {
            settings.objective(new StopSignal());
        } catch (IllegalArgumentException e) {
            throw invalid(programOptions.programOption(), program, e.getMessage());
        }
        programOptions.check(commandWords, program);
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
    String label() {
        if (commandWords == null) return function.label();
        return ProgramLabel.of(commandWords);
    }

    private ParameterException invalid(String option, Object value, String why) {
        return OptionChecks.invalid(commandSpec, option, value, why);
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

    static final class FailureModeConverter extends OptionConverters.EnumConverter<FailureMode> {
        FailureModeConverter() {
            super(FailureMode.class);
        }
    }
}
