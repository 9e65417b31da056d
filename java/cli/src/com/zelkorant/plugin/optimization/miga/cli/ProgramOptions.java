package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.File;
import java.time.Duration;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/**
 * The options of the ways to run the user's program: once per design (--command alone), as a
 * server per evaluation thread (--serve) or once per batch of designs (--batch-command), with
 * the format its values are written in. Builds each mode's objective for a run, and ends the
 * servers when the command is done.
 */
final class ProgramOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--serve",
            description = "Start the program of --command once per evaluation thread and keep it up: it reads a design "
                    + "per line on standard input (the values apart by spaces) and writes its value as a line on "
                    + "standard output, flushed; at the end of its input it exits. No placeholders; MIGA_N and "
                    + "MIGA_NAMES are in its environment.")
    boolean serve;

    @Option(names = "--batch-command", paramLabel = "'PROGRAM {designs} {values}'",
            description = "Minimise what a program computes for many designs at once: it runs once per batch, reads "
                    + "the designs from the CSV file {designs} (a header of the names, a row per design; also its "
                    + "standard input) and writes one value per line, in order, to the file {values}, or without it "
                    + "to standard output. Needs --variables, or --lower and --upper.")
    String batchCommand;

    @Option(names = "--batch-size", paramLabel = "K",
            description = "Designs per call of --batch-command, --threads calls at a time (default: the whole "
                    + "generation in one call).")
    Integer batchSize;

    @Option(names = "--keep-batches", paramLabel = "DIR",
            description = "Keep the files of every call of --batch-command in a directory of its own under DIR, for "
                    + "debugging (default: a private temporary directory, removed after each call).")
    File keepBatches;

    @Option(names = "--format", paramLabel = "FORMAT", converter = FormatConverter.class, defaultValue = "scientific",
            description = "How the program gets the values: scientific, 17 significant digits; or plain, the shortest "
                    + "decimal that reads back as the same number, never with an exponent, for tools such as bc "
                    + "(default: ${DEFAULT-VALUE}). The value 4.425650415808347 is%n"
                    + "  scientific: 4.4256504158083470e+00%n  plain:      4.425650415808347")
    ValueFormat format;

    /** The objectives made for worker ranks and the servers of local runs: ended by {@link #close()}. */
    private final List<AutoCloseable> opened = new ArrayList<>();
    private ServerObjective servers;

    /** The mode's placeholders that name no variable: refused. */
    private static final java.util.regex.Pattern ANY_PLACEHOLDER = BatchCommand.PLACEHOLDER;

    /**
     * The program's text: --command's or --batch-command's, or null for a test function;
     * refuses the options that need another mode.
     */
    String program(String command) {
        if (batchCommand != null && command != null)
            throw invalid("--batch-command", batchCommand, "cannot be used with --command: a program runs one way");
        if (serve && command == null)
            throw invalid("--serve", null, batchCommand != null ? "applies to --command, not to --batch-command"
                    : "needs --command");
        if (batchCommand == null) {
            if (given("--batch-size")) throw invalid("--batch-size", batchSize, "needs --batch-command");
            if (given("--keep-batches")) throw invalid("--keep-batches", keepBatches, "needs --batch-command");
        } else {
            if (batchSize != null && batchSize < 1) throw invalid("--batch-size", batchSize, "is below the least value 1");
            if (keepBatches != null && !keepBatches.isDirectory())
                throw invalid("--keep-batches", keepBatches, "is not a directory");
            if (keepBatches != null && !Files.isWritable(keepBatches.toPath()))
                throw invalid("--keep-batches", keepBatches, "is not writable");
        }
        if (command == null && batchCommand == null && given("--format"))
            throw invalid("--format", format, "needs --command or --batch-command");
        return command != null ? command : batchCommand;
    }

    /**
     * What the journal's key adds for these options: nothing by default, so that the modes
     * share their runs (their values are the same); the format when it is plain, since a
     * program may read the two forms differently.
     */
    String keyText() {
        return format == ValueFormat.PLAIN ? " format plain" : "";
    }

    /** The option that gave the program's text, for messages. */
    String programOption() {
        return batchCommand != null ? "--batch-command" : "--command";
    }

    /**
     * Checks the program's words before anything runs: the placeholders the mode allows, and a
     * program that can start.
     */
    void check(List<String> words, String text) {
        if (serve) {
            for (String word : words) {
                Matcher m = ANY_PLACEHOLDER.matcher(word);
                if (m.find())
                    throw invalid("--command", text, "has the placeholder {" + m.group(1) + "}, which --serve does "
                            + "not fill: a server reads every design on its standard input");
            }
        }
        String why = Programs.whyNotStartable(words.get(0));
        if (why != null) throw invalid(programOption(), text, "cannot start " + words.get(0) + ": " + why);
    }

    /**
     * The objective a worker rank of an MPI job evaluates its designs with, one at a time. A
     * worker hears of the run's end only between designs, so with a time limit it ends a
     * design that runs longer than the limit and a second: by then rank 0 has ended the run
     * (or, in the first generation, gets the failure).
     */
    DesignObjective worker(OptimizeCommand c, StopSignal stop) {
        FailurePolicy policy = c.failurePolicy();
        Duration timeout = c.evalTimeout;
        if (c.timeLimit != null) {
            Duration bound = c.timeLimit.plusSeconds(1);
            if (timeout == null || timeout.compareTo(bound) > 0) timeout = bound;
        }
        return objective(c, stop, timeout, policy);
    }

    private DesignObjective objective(OptimizeCommand c, StopSignal stop, Duration timeout, FailurePolicy policy) {
        if (batchCommand != null)
            return new BatchCommand(c.commandWords(), c.variableNames(), format, timeout, policy,
                    keepBatches == null ? null : keepBatches.toPath(), stop);
        if (serve) {
            ServerObjective server = new ServerObjective(c.commandWords(), c.variableNames(), format, timeout, policy,
                    stop);
            synchronized (opened) {
                opened.add(server);
            }
            return server;
        }
        return new CommandObjective(c.commandWords(), c.variableNames(), format, timeout, policy, stop);
    }

    /** The objective of one local run: its generations' designs on --threads threads. */
    BatchObjective local(OptimizeCommand c) {
        FailurePolicy policy = c.failurePolicy();
        if (batchCommand != null) {
            BatchCommand command = (BatchCommand) objective(c, new StopSignal(), c.evalTimeout, policy);
            return ProgramBatch.batches(command, c.threads, batchSize == null ? Integer.MAX_VALUE : batchSize, policy,
                    c.timeLimit);
        }
        if (serve) {
            // The runs of --jobs share the servers: each thread of each run has one.
            synchronized (opened) {
                if (servers == null) {
                    servers = new ServerObjective(c.commandWords(), c.variableNames(), format, c.evalTimeout, policy,
                            new StopSignal());
                    opened.add(servers);
                }
                return ProgramBatch.servers(servers, c.threads, policy, c.timeLimit);
            }
        }
        ProgramTask task = new CommandObjective(c.commandWords(), c.variableNames(), format, c.evalTimeout, policy,
                new StopSignal());
        return ProgramBatch.perDesign(task, c.threads, policy, c.timeLimit);
    }

    /** Ends the servers of the runs. */
    void close() {
        List<AutoCloseable> all;
        synchronized (opened) {
            all = new ArrayList<>(opened);
            opened.clear();
            servers = null;
        }
        for (AutoCloseable closeable : all) {
            try {
                closeable.close();
            } catch (Exception e) {
                // a server's end is best effort; the launcher ends what is left with the JVM
            }
        }
    }

    private boolean given(String option) {
        CommandLine.ParseResult result = commandSpec.commandLine().getParseResult();
        return result != null && result.hasMatchedOption(option);
    }

    private ParameterException invalid(String option, Object value, String why) {
        return new ParameterException(commandSpec.commandLine(),
                "Invalid value for option '" + option + "': " + (value == null ? "" : "'" + value + "' ") + why);
    }

    static final class FormatConverter extends OptimizeCommand.EnumConverter<ValueFormat> {
        FormatConverter() {
            super(ValueFormat.class);
        }
    }
}
