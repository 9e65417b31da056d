package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Set;
import java.util.StringJoiner;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * An external program as the objective: started once per design, directly and without a
 * shell, in the directory ./run was started in. It gets the design three ways: the
 * placeholders of its arguments ({x} for every value, {x1}, {x2}, ... or {name} for one), one
 * line of values apart by spaces on standard input, and the environment (MIGA_X with every
 * value, MIGA_X1, ..., MIGA_NAME for a named variable, MIGA_N the count). Every value is
 * written with 17 significant digits, so the program reads back exactly the double the run
 * holds. The last non-blank line of its standard output is the value.
 *
 * <p>A program that exits with a status other than 0, prints no number or outlives the
 * timeout fails the run with a {@link Failure}, or gives NaN when failures are recorded as
 * NaN. A program that outlives the timeout, or still runs when the stop signal stops or
 * another's failure ends the run, is killed with the processes it started.
 */
final class CommandObjective implements DesignObjective {
    /** Lines of the program's standard error that a failure quotes. */
    static final int STDERR_LINES = 5;
    private static final int QUOTED_FAILURES = 3;
    private static final long POLL_MILLIS = 20;
    private static final int SIGINT = 2;
    private static final Pattern PLACEHOLDER = Pattern.compile("\\{([A-Za-z_][A-Za-z0-9_]*)\\}");

    /** A failed evaluation: a one-line summary and the last lines of the program's standard error. */
    static final class Failure extends RuntimeException {
        private static final long serialVersionUID = 1L;
        final List<String> stderr;

        Failure(String message, List<String> stderr) {
            super(message);
            this.stderr = List.copyOf(stderr);
        }

        /** The heading of a failure's last lines of standard error, in the report and in a message. */
        static final String STDERR_HEADING = "its last lines of standard error:";

        /**
         * The failure with its last lines of standard error in its message, after the heading, one
         * per line: what a worker of an MPI job sends rank 0, which gets the message alone.
         */
        Failure withStderrInMessage() {
            if (stderr.isEmpty()) return this;
            StringBuilder message = new StringBuilder(getMessage()).append('\n').append(STDERR_HEADING);
            for (String line : stderr) message.append("\n  | ").append(line);
            return new Failure(message.toString(), List.of());
        }
    }

    private final List<String> words;
    private final List<String> names;
    private final Duration timeout;
    private final boolean failureIsNaN;
    private final StopSignal stop;
    private final PrintStream err;
    private final AtomicInteger failures;
    /** Set by the first failure that ends the run: the programs still under way are ended then. */
    private volatile boolean abandoned;

    /**
     * @param words   the program and its arguments, with placeholders
     * @param names   the names of the variables, in order
     * @param timeout longest time an evaluation may take, or null for no limit
     * @param failureIsNaN whether a failed evaluation gives NaN instead of failing the run
     * @param stop    stopping it ends the programs under way (they then give NaN)
     * @param err     where failures recorded as NaN are reported
     * @param failures counts the failures recorded as NaN, over every run that shares it
     * @throws IllegalArgumentException a placeholder that names no variable
     */
    CommandObjective(List<String> words, List<String> names, Duration timeout, boolean failureIsNaN, StopSignal stop,
            PrintStream err, AtomicInteger failures) {
        this.failures = failures;
        this.words = List.copyOf(words);
        this.names = List.copyOf(names);
        this.timeout = timeout;
        this.failureIsNaN = failureIsNaN;
        this.stop = stop;
        this.err = err;
        for (String word : words) {
            Matcher m = PLACEHOLDER.matcher(word);
            while (m.find()) {
                if (index(m.group(1)) == -2) {
                    StringJoiner known = new StringJoiner(", ");
                    known.add("{x}").add("{x1}" + (names.size() > 1 ? " to {x" + names.size() + "}" : ""));
                    for (String name : names) if (!name.matches("x[0-9]+")) known.add("{" + name + "}");
                    throw new IllegalArgumentException("has the placeholder {" + m.group(1)
                            + "}, which names no variable; there are " + known);
                }
            }
        }
    }

    /** The text of a value that reads back as the same double: 17 significant digits. */
    static String text(double value) {
        return String.format(Locale.ROOT, "%.16e", value);
    }

    /** The program's arguments for a design: each placeholder replaced inside its own argument. */
    List<String> arguments(double[] design) {
        List<String> arguments = new ArrayList<>();
        for (String word : words) {
            if (word.equals("{x}")) {
                for (double v : design) arguments.add(text(v));
                continue;
            }
            Matcher m = PLACEHOLDER.matcher(word);
            StringBuilder b = new StringBuilder();
            while (m.find()) {
                int i = index(m.group(1));
                m.appendReplacement(b, Matcher.quoteReplacement(i == -1 ? all(design) : text(design[i])));
            }
            m.appendTail(b);
            arguments.add(b.toString());
        }
        return arguments;
    }

    /** The environment variables of a design. */
    Map<String, String> environment(double[] design) {
        Map<String, String> env = new java.util.LinkedHashMap<>();
        env.put("MIGA_N", Integer.toString(design.length));
        env.put("MIGA_X", all(design));
        for (int i = 0; i < design.length; i++) {
            env.put("MIGA_X" + (i + 1), text(design[i]));
            env.put("MIGA_" + environmentName(names.get(i)), text(design[i]));
        }
        return env;
    }

    /** A variable's name as the tail of an environment variable's: upper case, and only A-Z, 0-9 and _. */
    static String environmentName(String name) {
        return name.toUpperCase(Locale.ROOT).replaceAll("[^A-Z0-9_]", "_");
    }

    /** The place of the variable a placeholder names, -1 for {x}, -2 for none. */
    private int index(String placeholder) {
        if (placeholder.equals("x")) return -1;
        if (placeholder.matches("x[1-9][0-9]{0,8}")) {
            int i = Integer.parseInt(placeholder.substring(1)) - 1;
            return i < names.size() ? i : -2;
        }
        int i = names.indexOf(placeholder);
        return i >= 0 ? i : -2;
    }

    private static String all(double[] design) {
        StringJoiner joiner = new StringJoiner(" ");
        for (double v : design) joiner.add(text(v));
        return joiner.toString();
    }

    @Override
    public double evaluate(double[] design) {
        if (stop.isStopped() || abandoned) return Double.NaN;
        try {
            return run(design);
        } catch (Failure failure) {
            if (!failureIsNaN) {
                abandoned = true;
                throw failure;
            }
            int n = failures.incrementAndGet();
            if (n <= QUOTED_FAILURES) {
                err.println(ProgramName.get() + ": recorded as NaN: " + failure.getMessage());
                for (String line : failure.stderr) err.println("  | " + line);
                if (n == QUOTED_FAILURES)
                    err.println(ProgramName.get() + ": further failures are recorded as NaN without a message");
            }
            return Double.NaN;
        }
    }

    private double run(double[] design) {
        Path input = null;
        Path output = null;
        Path errors = null;
        Process process = null;
        try {
            input = scratch("ozv-miga-design");
            output = scratch("ozv-miga-value");
            errors = scratch("ozv-miga-stderr");
            Files.writeString(input, all(design) + "\n", StandardCharsets.US_ASCII);
            if (!startable(words.get(0)))
                throw new Failure("cannot start " + words.get(0) + " for " + describe(design)
                        + ": no such executable file", List.of());
            List<String> argv = new ArrayList<>(arguments(design));
            // In a session of its own the program and what it starts stay out of the terminal's
            // Ctrl-C, so that they are still there to be ended, all of them, when the run stops.
            if (SETSID != null) argv.add(0, SETSID);
            ProcessBuilder builder = new ProcessBuilder(argv)
                    .redirectInput(input.toFile()).redirectOutput(output.toFile()).redirectError(errors.toFile());
            builder.environment().putAll(environment(design));
            try {
                process = start(builder);
            } catch (IOException e) {
                throw new Failure("cannot start " + words.get(0) + " for " + describe(design) + ": "
                        + Main.describe(e), List.of());
            }
            long deadline = timeout == null ? Long.MAX_VALUE : System.nanoTime() + timeout.toNanos();
            while (!process.waitFor(POLL_MILLIS, TimeUnit.MILLISECONDS)) {
                if (stop.isStopped() || abandoned) {
                    killTree(process);
                    return Double.NaN;
                }
                if (System.nanoTime() - deadline > 0) {
                    killTree(process);
                    throw new Failure(words.get(0) + " ran longer than the timeout of " + OptimizeCommand.seconds(timeout)
                            + " on " + describe(design) + " and was killed", tail(errors));
                }
            }
            int status = process.exitValue();
            // Ctrl-C on a terminal reaches the program too, and it may end before the command
            // has seen the signal: a program ended by SIGINT is no failure once the run stops.
            if (status != 0 && (stop.isStopped() || status == 128 + SIGINT && stopsSoon())) return Double.NaN;
            if (status != 0) {
                throw new Failure(words.get(0) + " exited with status " + status + " on " + describe(design), tail(errors));
            }
            return value(lines(output), design, errors);
        } catch (InterruptedException e) {
            if (process != null) killTree(process);
            Thread.currentThread().interrupt();
            return Double.NaN;
        } catch (Ending e) {
            return Double.NaN;
        } catch (IOException e) {
            throw new Failure("cannot run " + words.get(0) + " for " + describe(design) + ": " + Main.describe(e), List.of());
        } finally {
            if (process != null) RUNNING.remove(process);
            for (Path p : new Path[] {input, output, errors}) {
                if (p != null) {
                    p.toFile().delete();
                    SCRATCH.remove(p);
                }
            }
        }
    }

    private double value(List<String> lines, double[] design, Path errors) throws IOException {
        String last = null;
        for (String line : lines) if (!line.isBlank()) last = line.strip();
        if (last == null) throw new Failure(words.get(0) + " printed nothing on standard output for " + describe(design),
                tail(errors));
        Double value = parse(last);
        if (value == null) {
            String shown = last.length() > 80 ? last.substring(0, 80) + "..." : last;
            throw new Failure(words.get(0) + " printed '" + shown + "' as its last line, not a number, for "
                    + describe(design), tail(errors));
        }
        return value;
    }

    /** A number as programs print them: decimal or scientific, nan, inf and -inf in any case. */
    static Double parse(String text) {
        String t = text.toLowerCase(Locale.ROOT);
        switch (t) {
            case "nan", "+nan", "-nan": return Double.NaN;
            case "inf", "+inf", "infinity", "+infinity": return Double.POSITIVE_INFINITY;
            case "-inf", "-infinity": return Double.NEGATIVE_INFINITY;
            default:
                if (!t.matches("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[+-]?[0-9]+)?")) return null;
                return Double.parseDouble(t);
        }
    }

    private String describe(double[] design) {
        StringJoiner joiner = new StringJoiner(", ", "(", ")");
        for (int i = 0; i < design.length; i++) joiner.add(names.get(i) + "=" + Numbers.exact(design[i]));
        return "design " + joiner;
    }

    private static List<String> tail(Path errors) throws IOException {
        List<String> lines = new ArrayList<>();
        for (String line : lines(errors)) {
            if (!line.isBlank()) lines.add(line.length() > 200 ? line.substring(0, 200) + "..." : line);
        }
        return lines.subList(Math.max(0, lines.size() - STDERR_LINES), lines.size());
    }

    /**
     * The programs that run now, of every run. Out of the terminal's reach, they are ended by
     * the command when it ends otherwise than by finishing: a second Ctrl-C, or SIGTERM.
     */
    private static final Set<Process> RUNNING = ConcurrentHashMap.newKeySet();

    static {
        Runtime.getRuntime().addShutdownHook(new Thread(CommandObjective::endAll, "ozv-miga-end-programs"));
    }

    /**
     * The files of the evaluations under way. An evaluation removes its own when it ends, but
     * one still running on a pool thread when the command exits never gets there, so the exit
     * removes what is left.
     */
    private static final Set<Path> SCRATCH = ConcurrentHashMap.newKeySet();

    /**
     * Guards the two sets against the command's exit: once {@link #endAll()} has run, no
     * evaluation still on a pool thread makes a file or starts a program that nobody would end.
     */
    private static final Object EXIT = new Object();
    private static boolean exiting;  // guarded by EXIT

    /** An evaluation that would begin while the command exits. */
    private static final class Ending extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Ending() {
            super("the command is exiting", null, false, false);
        }
    }

    private static Path scratch(String prefix) throws IOException {
        synchronized (EXIT) {
            if (exiting) throw new Ending();
            Path file = Files.createTempFile(prefix, ".txt");
            SCRATCH.add(file);
            return file;
        }
    }

    private static Process start(ProcessBuilder builder) throws IOException {
        synchronized (EXIT) {
            if (exiting) throw new Ending();
            Process process = builder.start();
            RUNNING.add(process);
            return process;
        }
    }

    /**
     * Kills every program that runs now, with what it started, and removes their files. The
     * command calls it only as it exits: no program starts after it.
     */
    static void endAll() {
        synchronized (EXIT) {
            exiting = true;
        }
        for (Process process : RUNNING) {
            for (ProcessHandle child : process.descendants().toList()) child.destroyForcibly();
            process.destroyForcibly();
        }
        for (Path file : SCRATCH) file.toFile().delete();
    }

    /** The program that starts another in a new session, or null where there is none. */
    private static final String SETSID = executable("setsid");

    /** A program's file as the system finds it: a path, or a name looked up in $PATH; null if none. */
    static String executable(String program) {
        if (program.contains("/")) return Files.isExecutable(Path.of(program)) ? program : null;
        String path = System.getenv("PATH");
        for (String dir : (path == null ? "/usr/bin:/bin" : path).split(":")) {
            if (dir.isEmpty()) continue;
            Path candidate = Path.of(dir, program);
            if (Files.isExecutable(candidate) && !Files.isDirectory(candidate)) return candidate.toString();
        }
        return null;
    }

    private static boolean startable(String program) {
        return SETSID == null || executable(program) != null;
    }

    /** Whether the stop signal stops within a moment, as it does after a Ctrl-C. */
    private boolean stopsSoon() throws InterruptedException {
        for (int i = 0; i < 25 && !stop.isStopped(); i++) Thread.sleep(POLL_MILLIS);
        return stop.isStopped();
    }

    /** The lines of a program's output, whatever bytes it wrote. */
    private static List<String> lines(Path file) throws IOException {
        String text = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        return text.isEmpty() ? List.of() : List.of(text.split("\\R"));
    }

    /** Kills the program and every process it started that is still running. */
    static void killTree(Process process) {
        List<ProcessHandle> descendants = process.descendants().toList();
        process.destroyForcibly();
        for (ProcessHandle child : descendants) child.destroyForcibly();
        try {
            process.waitFor(1, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
