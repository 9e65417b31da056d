package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.StringJoiner;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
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
final class CommandObjective implements DesignObjective, ProgramTask {
    /** Lines of the program's standard error that a failure quotes. */
    static final int STDERR_LINES = 5;
    private static final long POLL_MILLIS = 20;
    private static final int SIGINT = 2;
    private static final Pattern PLACEHOLDER = Pattern.compile("\\{([A-Za-z_][A-Za-z0-9_]*)\\}");
    private static final Pattern NUMBER = Pattern.compile("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[+-]?[0-9]+)?");

    /** A failed evaluation: a one-line summary and the last lines of the program's standard error. */
    static final class Failure extends RuntimeException {
        private static final long serialVersionUID = 1L;
        final List<String> stderr;
        /** Whether it ends the run even when failures are recorded as NaN. */
        final boolean fatal;

        Failure(String message, List<String> stderr) {
            this(message, stderr, false);
        }

        Failure(String message, List<String> stderr, boolean fatal) {
            super(message);
            this.stderr = List.copyOf(stderr);
            this.fatal = fatal;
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
            return new Failure(message.toString(), List.of(), fatal);
        }
    }

    private final List<String> words;
    private final List<String> names;
    private final ValueFormat format;
    private final Duration timeout;
    private final FailurePolicy policy;
    private final StopSignal stop;
    /** Set by the first failure that ends the run: the programs still under way are ended then. */
    private volatile boolean abandoned;

    /**
     * @param words   the program and its arguments, with placeholders
     * @param names   the names of the variables, in order
     * @param format  how the values are written
     * @param timeout longest time an evaluation may take, or null for no limit
     * @param policy  what a failed evaluation does
     * @param stop    stopping it ends the programs under way (they then give NaN)
     * @throws IllegalArgumentException a placeholder that names no variable
     */
    CommandObjective(List<String> words, List<String> names, ValueFormat format, Duration timeout,
            FailurePolicy policy, StopSignal stop) {
        this.words = List.copyOf(words);
        this.names = List.copyOf(names);
        this.format = format;
        this.timeout = timeout;
        this.policy = policy;
        this.stop = stop;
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
        return ValueFormat.SCIENTIFIC.text(value);
    }

    /** The program's arguments for a design: each placeholder replaced inside its own argument. */
    List<String> arguments(double[] design) {
        List<String> arguments = new ArrayList<>();
        for (String word : words) {
            if (word.equals("{x}")) {
                for (double v : design) arguments.add(format.text(v));
                continue;
            }
            Matcher m = PLACEHOLDER.matcher(word);
            StringBuilder b = new StringBuilder();
            while (m.find()) {
                int i = index(m.group(1));
                m.appendReplacement(b, Matcher.quoteReplacement(i == -1 ? all(design) : format.text(design[i])));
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
            env.put("MIGA_X" + (i + 1), format.text(design[i]));
            env.put("MIGA_" + environmentName(names.get(i)), format.text(design[i]));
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

    private String all(double[] design) {
        return line(design, format);
    }

    /** A design's values in the format, apart by spaces: the line a program reads. */
    static String line(double[] design, ValueFormat format) {
        StringBuilder line = new StringBuilder(design.length * 24);
        for (int i = 0; i < design.length; i++) {
            if (i > 0) line.append(' ');
            line.append(format.text(design[i]));
        }
        return line.toString();
    }

    /** One design on its own, as a worker of an MPI job evaluates it: the stop signal ends it. */
    @Override
    public double evaluate(double[] design) {
        if (stop.isStopped() || abandoned) return Double.NaN;
        try {
            return evaluate(design, () -> stop.isStopped() || abandoned);
        } catch (Failure failure) {
            if (!policy.recordsNaN()) abandoned = true;
            return policy.recorded(failure, 1);
        }
    }

    @Override
    public double evaluate(double[] design, BooleanSupplier ending) {
        Path input = null;
        Path output = null;
        Path errors = null;
        Process process = null;
        try {
            input = Programs.scratch("ozv-miga-design");
            output = Programs.scratch("ozv-miga-value");
            errors = Programs.scratch("ozv-miga-stderr");
            Files.writeString(input, all(design) + "\n", StandardCharsets.US_ASCII);
            String why = Programs.whyNotStartable(words.get(0));
            if (why != null) throw new Failure("cannot start " + words.get(0) + " for " + describe(design) + ": " + why,
                    List.of());
            ProcessBuilder builder = new ProcessBuilder(Programs.launched(arguments(design)))
                    .redirectInput(input.toFile()).redirectOutput(output.toFile()).redirectError(errors.toFile());
            builder.environment().putAll(environment(design));
            try {
                process = Programs.start(builder);
            } catch (IOException e) {
                throw new Failure("cannot start " + words.get(0) + " for " + describe(design) + ": "
                        + Main.describe(e), List.of());
            }
            long deadline = timeout == null ? Long.MAX_VALUE : System.nanoTime() + timeout.toNanos();
            while (!process.waitFor(POLL_MILLIS, TimeUnit.MILLISECONDS)) {
                if (ending.getAsBoolean()) {
                    Programs.killTree(process);
                    return Double.NaN;
                }
                if (System.nanoTime() - deadline > 0) {
                    Programs.killTree(process);
                    throw new Failure(words.get(0) + " ran longer than the timeout of " + OptimizeCommand.seconds(timeout)
                            + " on " + describe(design) + " and was killed", tail(errors));
                }
            }
            int status = process.exitValue();
            // Ctrl-C on a terminal reaches the program too, and it may end before the command
            // has seen the signal: a program ended by SIGINT is no failure once the run stops.
            if (status != 0 && (ending.getAsBoolean() || status == 128 + SIGINT && stopsSoon())) return Double.NaN;
            if (status != 0) {
                throw new Failure(words.get(0) + " exited with status " + status + " on " + describe(design), tail(errors));
            }
            return value(lines(output), design, errors);
        } catch (InterruptedException e) {
            if (process != null) Programs.killTree(process);
            Thread.currentThread().interrupt();
            return Double.NaN;
        } catch (Programs.Ending e) {
            return Double.NaN;
        } catch (IOException e) {
            throw new Failure("cannot run " + words.get(0) + " for " + describe(design) + ": " + Main.describe(e), List.of());
        } finally {
            if (process != null) Programs.ended(process);
            for (Path p : new Path[] {input, output, errors}) Programs.remove(p);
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
                if (!NUMBER.matcher(t).matches()) return null;
                return Double.parseDouble(t);
        }
    }

    String describe(double[] design) {
        StringJoiner joiner = new StringJoiner(", ", "(", ")");
        for (int i = 0; i < design.length; i++) joiner.add(names.get(i) + "=" + Numbers.exact(design[i]));
        return "design " + joiner;
    }

    static List<String> tail(Path errors) throws IOException {
        List<String> lines = new ArrayList<>();
        for (String line : lines(errors)) {
            if (!line.isBlank()) lines.add(line.length() > 200 ? line.substring(0, 200) + "..." : line);
        }
        return lines.subList(Math.max(0, lines.size() - STDERR_LINES), lines.size());
    }

    /** Whether the stop signal stops within a moment, as it does after a Ctrl-C. */
    private boolean stopsSoon() throws InterruptedException {
        for (int i = 0; i < 25 && !stop.isStopped(); i++) Thread.sleep(POLL_MILLIS);
        return stop.isStopped();
    }

    /** The lines of a program's output, whatever bytes it wrote. */
    static List<String> lines(Path file) throws IOException {
        String text = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        return text.isEmpty() ? List.of() : List.of(text.split("\\R"));
    }
}
