package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopReason;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardOptions;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardServer;
import com.zelkorant.plugin.optimization.miga.dashboard.RunEnds;
import com.zelkorant.plugin.optimization.miga.dashboard.StopRequest;
import com.zelkorant.plugin.optimization.miga.journal.Journal;
import java.io.File;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.Locale;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/** The run journal's options: where each run is kept and resumed from, and the evaluation cache. */
final class JournalOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--journal", paramLabel = "FILE",
            description = "Keep every run in the SQLite file FILE, generation by generation: the same command "
                    + "after a crash, a kill or Ctrl-C resumes where it stopped, with the same results, and a "
                    + "finished run is reported again without evaluating anything. One file holds any number of runs.")
    File journal;

    @Option(names = "--journal-window", paramLabel = "TIME", converter = WindowConverter.class,
            description = "How much evaluation the journal may leave uncommitted (default 1s): it commits once the "
                    + "generations since its last commit took this long to evaluate, and always at the end and at "
                    + "Ctrl-C; a kill may lose about this much work. 0 commits every generation before the run goes on.")
    Duration journalWindow;

    @Option(names = "--label", paramLabel = "TEXT",
            description = "Part of each run's key in --journal, for what the journal cannot see: a new version of a "
                    + "program found on the PATH, a changed input that no word of --command names. The key already "
                    + "holds the content of every file that a word of --command names. Also in the JSON's settings.")
    String label;

    @Option(names = "--cache", description = "Evaluate each distinct design once per run; the results do not change. "
            + "The report says how many evaluations called the objective.")
    boolean cache;

    @Option(names = "--dashboard",
            description = "Serve a live page over the journal of --journal while the runs go, and after they end until "
                    + "Ctrl-C; prints its address (see ./run dashboard --help).")
    boolean dashboard;

    /** The files that --command names, with their content's hashes; computed for the first run. */
    private String programFiles;

    private PrintStream messages = System.out;

    /**
     * Puts the options on a run's builder. The journal's label names the objective (the test
     * function, or the program with its variables, failure mode and the content of the files its
     * words name), which the kit's key does not hold, and ends with --label: another function on
     * the same settings, or an edited program, is another run, never a replay of this one.
     */
    StopRequest apply(Optimizer.Builder builder, OptimizeCommand settings, StopSignal stop) {
        StopRequest stopRequest = null;
        if (journal != null) {
            String objective = "function " + settings.objectiveOptions.function.label();
            if (settings.commandWords() != null) {
                if (programFiles == null) programFiles = ProgramFiles.fingerprint(settings.commandWords());
                objective = "command " + settings.commandWords() + " variables " + settings.variableNames()
                        + " on failure " + settings.objectiveOptions.onFailure + settings.programOptions.keyText()
                        + (programFiles.isEmpty() ? "" : " files " + programFiles);
            }
            if (label != null) objective += " label " + label.length() + ":" + label;
            builder.journal(journal.toPath(), "./run " + objective);
            if (journalWindow != null) builder.journalWindow(journalWindow);
            // The dashboard's stop button reaches the run through a file beside the journal.
            stopRequest = new StopRequest(journal.toPath(), stop);
            builder.listener(stopRequest);
        }
        if (cache) builder.cacheEvaluations();
        return stopRequest;
    }

    /**
     * Performs a run and, when it keeps a journal, appends how it ended to the log beside the
     * journal, for the dashboard.
     */
    static Result run(Optimizer optimizer) {
        Path file = optimizer.journalFile();
        if (file == null) return optimizer.run();
        String key = optimizer.runKey().text();
        try {
            Result result = optimizer.run();
            boolean cancelled = result.stopReason() == StopReason.CANCELLED || result.stopReason() == StopReason.INTERRUPTED;
            RunEnds.record(file, key, cancelled ? RunEnds.State.CANCELLED : RunEnds.State.COMPLETE, result.generations());
            return result;
        } catch (RuntimeException | Error e) {
            try {
                Journal.Status status = Journal.status(file, optimizer.runKey());
                // A run that another process holds failed here only to start: it is that one's to end.
                if (!Journal.inUse(file, status.run()))
                    RunEnds.record(file, key, RunEnds.State.FAILED, status.recordedGenerations());
            } catch (RuntimeException unreadable) {
                // The journal itself failed: the run holds nothing that it could tell.
            }
            throw e;
        }
    }

    /** Starts the dashboard over the journal, which is made first when it does not exist yet. */
    DashboardServer dashboard(DashboardOptions options, PrintStream out) {
        try {
            Journal.prepare(journal.toPath());
        } catch (IllegalArgumentException | IllegalStateException e) {
            throw invalid(e);
        }
        return options.start(journal.toPath(), "option '--journal'", out);
    }

    /** Refuses --dashboard without a journal, and the dashboard's --port and --bind without --dashboard. */
    void validateDashboard() {
        if (dashboard && journal == null) throw OptionChecks.invalid(commandSpec, "--dashboard", "true", "needs --journal");
        for (String option : List.of("--port", "--bind")) {
            if (!dashboard && OptionChecks.given(commandSpec, option))
                throw OptionChecks.invalid(commandSpec, option, OptionChecks.originalValue(commandSpec, option),
                        "needs --dashboard");
        }
    }

    /**
     * Checks the journal before anything runs or prints; the lines of {@link #announce} go to
     * {@code messages} (standard error when standard output holds a file).
     *
     * @throws ParameterException the file is not a journal that a run can use
     */
    void check(PrintStream messages) {
        this.messages = messages;
        if (journal == null && journalWindow != null)
            throw new ParameterException(commandSpec.commandLine(), "Option '--journal-window' needs '--journal FILE'");
        if (journal == null) return;
        String unwritable = unwritable(journal.toPath().toAbsolutePath().normalize());
        if (unwritable != null)
            throw new ParameterException(commandSpec.commandLine(), "Invalid value for option '--journal': '" + journal
                    + "' " + unwritable);
        try {
            Journal.check(journal.toPath());
        } catch (IllegalArgumentException | IllegalStateException e) {
            throw invalid(e);
        }
    }

    /**
     * Why the journal cannot be written, or null: as for any output, and its directory must be
     * writable even when the file exists, since SQLite's log and the run's lock file go beside it.
     */
    private static String unwritable(Path path) {
        String why = OutputFiles.unwritable(path);
        if (why != null || Files.isWritable(path.getParent())) return why;
        return "cannot be written: the directory " + path.getParent() + " is not writable (the journal's lock and log"
                + " files go beside it)";
    }

    /** Says, in one line, when the journal already holds the run that {@code optimizer} makes. */
    void announce(Optimizer optimizer, boolean quiet) {
        if (journal == null) return;
        Journal.Status status;
        try {
            status = Journal.status(journal.toPath(), optimizer.runKey());
        } catch (IllegalArgumentException | IllegalStateException e) {
            throw invalid(e);
        }
        if (quiet || status.run() == 0 || status.recordedGenerations() == 0) return;
        if (status.complete()) {
            messages.printf("run %d of %s (seed %d) is already complete: nothing to evaluate%n", status.run(), journal,
                    optimizer.runKey().seed());
        } else {
            messages.printf("resuming run %d of %s (seed %d) at generation %d of %d%n", status.run(), journal,
                    optimizer.runKey().seed(), status.recordedGenerations() + 1, status.generations());
        }
    }

    /** A window: a time as the other options take it, or 0. */
    static final class WindowConverter implements CommandLine.ITypeConverter<Duration> {
        @Override
        public Duration convert(String value) {
            if (value.trim().toLowerCase(Locale.ROOT).matches("0*\\.?0*(ms|s|m|h)?") && value.trim().matches(".*0.*"))
                return Duration.ZERO;
            if (value.trim().startsWith("-")) throw new CommandLine.TypeConversionException("'" + value + "' is below 0");
            return new OptionConverters.DurationConverter().convert(value);
        }
    }

    private ParameterException invalid(RuntimeException e) {
        return new ParameterException(commandSpec.commandLine(), "Invalid value for option '--journal': " + e.getMessage());
    }
}
