package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardCommand;
import java.io.PrintStream;
import java.io.PrintWriter;
import picocli.CommandLine;
import picocli.CommandLine.ParameterException;

/**
 * The entry point of ./run: exit status 0 on success, 2 for a bad option or value, 1 for a
 * failed run, 130 for a run that Ctrl-C cancelled, 143 for one that SIGTERM cancelled.
 */
public final class Main {
    private Main() {}

    public static void main(String[] args) {
        // vfork starts a program in about half the time of the default (posix_spawn of a helper
        // that then executes the program): what per-design and batch mode pay per program.
        if (System.getProperty("jdk.lang.Process.launchMechanism") == null)
            System.setProperty("jdk.lang.Process.launchMechanism", "VFORK");
        StopSignal stop = new StopSignal();
        Interruption.install(stop);
        System.exit(Interruption.status(execute(System.out, System.err, stop, args)));
    }

    /** Runs the command line with the given streams and returns its exit status. */
    public static int execute(PrintStream out, PrintStream err, String... args) {
        return execute(out, err, new StopSignal(), args);
    }

    /** Runs the command line with the given streams; stopping the signal cancels it as Ctrl-C does. */
    static int execute(PrintStream out, PrintStream err, StopSignal stop, String... args) {
        // The charts are drawn off screen, with or without a display.
        if (System.getProperty("java.awt.headless") == null) System.setProperty("java.awt.headless", "true");
        OptimizeCommand command = new OptimizeCommand();
        command.out = out;
        command.err = err;
        command.stop = stop;
        CommandLine line = new CommandLine(command);
        // Added first, so that the settings below reach it as well.
        line.addSubcommand("dashboard", new DashboardCommand(out, stop));
        line.setCommandName(ProgramName.get());
        NumberConverter.register(line);
        line.setOut(new PrintWriter(out, true));
        line.setErr(new PrintWriter(err, true));
        line.setParameterExceptionHandler((ex, arguments) -> report(line, RepeatedOption.reworded(ex, arguments), err));
        line.setExecutionExceptionHandler((ex, failed, parseResult) -> report(line, ex, err));
        int status;
        try {
            status = line.execute(args);
        } catch (OutOfMemoryError | UnsatisfiedLinkError e) {
            // Errors pass through picocli: the library out of memory, or not loadable.
            err.println(line.getCommandName() + ": " + describe(e));
            status = 1;
        }
        out.flush();
        return status;
    }

    /**
     * Reports a failure of the command on {@code err} and returns the exit status: 2, in two
     * lines, for a bad option or value; 1 for a failed run, with the program's last lines of
     * standard error when a program failed.
     */
    static int report(CommandLine line, Exception ex, PrintStream err) {
        if (ex instanceof ParameterException) {
            err.println(line.getCommandName() + ": " + firstLine(ex.getMessage()));
            CommandLine failed = ((ParameterException) ex).getCommandLine();
            String command = failed == null || failed == line ? line.getCommandName()
                    : line.getCommandName() + " " + failed.getCommandName();
            err.println("Try '" + command + " --help' for the list of options.");
            return 2;
        }
        err.println(line.getCommandName() + ": " + describe(ex));
        for (Throwable t = ex; t != null; t = t.getCause()) {
            if (t instanceof CommandObjective.Failure failure && !failure.stderr.isEmpty()) {
                err.println(CommandObjective.Failure.STDERR_HEADING);
                for (String l : failure.stderr) err.println("  | " + l);
                break;
            }
            // A worker's failure of an MPI job: the lines came in its message.
            int heading = t.getMessage() == null ? -1 : t.getMessage().indexOf(STDERR_IN_MESSAGE);
            if (heading >= 0) {
                err.println(t.getMessage().substring(heading + 1));
                break;
            }
        }
        return 1;
    }

    private static final String STDERR_IN_MESSAGE = "\n" + CommandObjective.Failure.STDERR_HEADING + "\n";

    /** The message of a failure and of its causes, on one line. */
    static String describe(Throwable failure) {
        StringBuilder text = new StringBuilder();
        for (Throwable t = failure; t != null; t = t.getCause()) {
            String message = t.getMessage() != null ? t.getMessage() : t.getClass().getSimpleName();
            int heading = message.indexOf(STDERR_IN_MESSAGE);
            if (heading >= 0) message = message.substring(0, heading);
            if (text.indexOf(message) >= 0) continue;
            if (text.length() > 0) text.append(": ");
            text.append(oneLine(message));
        }
        return text.toString();
    }

    /** A message of several lines on one line, its lines apart by "; ". */
    private static String oneLine(String message) {
        return String.join("; ", message.strip().split("\\s*\\R\\s*"));
    }

    private static String firstLine(String message) {
        if (message == null) return "failed";
        int end = message.indexOf('\n');
        return (end < 0 ? message : message.substring(0, end)).trim();
    }
}
