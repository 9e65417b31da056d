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
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * --batch-command: the user's program run once per call of up to --batch-size designs. The
 * designs are a CSV file (a header of the variables' names, a row per design, the values in the
 * run's {@link ValueFormat}), named by {@code {designs}} and also on the program's standard
 * input; the program writes one value per line, in the same order, to the file named by
 * {@code {values}}, or without it to its standard output.
 *
 * <p>A wrong number of values, a line that is not a number, a status other than 0 and a call
 * that outlives the timeout are failures that name the call, the line and the status. With
 * failures recorded as NaN, a line that is not a number makes that design NaN; a call that
 * fails as a whole (its status, its count of values, the timeout) makes every design of it NaN.
 * The files go in a private temporary directory removed after each call, or in a directory of
 * their own under --keep-batches.
 */
final class BatchCommand implements DesignObjective {
    /** The placeholders of a batch command. */
    static final Pattern PLACEHOLDER = Pattern.compile("\\{([A-Za-z_][A-Za-z0-9_]*)\\}");
    private static final long POLL_MILLIS = 10;

    private final List<String> words;
    private final List<String> names;
    private final ValueFormat format;
    private final Duration timeout;
    private final FailurePolicy policy;
    private final Path keep;
    private final StopSignal stop;
    private final CommandObjective describer;
    private final boolean valuesFile;

    /**
     * @param words   the program and its arguments, with {designs} and {values}
     * @param names   the names of the variables, in order
     * @param format  how the values are written
     * @param timeout longest time a call may take, or null for no limit
     * @param policy  what a failed call does
     * @param keep    where each call's files are kept, or null to remove them
     * @param stop    ends the call under way of a worker of an MPI job
     * @throws IllegalArgumentException a placeholder other than {designs} and {values}
     */
    BatchCommand(List<String> words, List<String> names, ValueFormat format, Duration timeout, FailurePolicy policy,
            Path keep, StopSignal stop) {
        this.words = List.copyOf(words);
        this.names = List.copyOf(names);
        this.format = format;
        this.timeout = timeout;
        this.policy = policy;
        this.keep = keep;
        this.stop = stop;
        boolean values = false;
        for (String word : words) {
            Matcher m = PLACEHOLDER.matcher(word);
            while (m.find()) {
                if (m.group(1).equals("values")) values = true;
                else if (!m.group(1).equals("designs"))
                    throw new IllegalArgumentException("has the placeholder {" + m.group(1) + "}; a batch command "
                            + "knows only {designs} (the file of the designs) and {values} (the file of their values)");
            }
        }
        this.valuesFile = values;
        this.describer = new CommandObjective(List.of(words.get(0)), names, format, timeout, policy, stop);
    }

    /** Which designs a call holds, for its files and its messages. */
    record Call(int generation, int number, int calls, int from, int to) {
        String describe() {
            return "batch " + number + " of " + calls + " of generation " + generation + " (designs " + (from + 1)
                    + (to - from > 1 ? " to " + to : "") + ")";
        }

        String directoryName() {
            return String.format(Locale.ROOT, "generation-%05d-batch-%04d", generation, number);
        }
    }

    /** One design on its own, as a worker of an MPI job evaluates it: a call of one design. */
    @Override
    public double evaluate(double[] design) {
        double[] values = {Double.NaN};
        try {
            evaluate(new Call(0, 1, 1, 0, 1), i -> design, values, stop::isStopped);
        } catch (CommandObjective.Failure failure) {
            return policy.recorded(failure, 1);
        }
        return values[0];
    }

    /** The values of one design in a call, by its place in the generation. */
    interface Source {
        double[] design(int index);
    }

    /**
     * Runs one call: the values of designs {@code call.from()} to {@code call.to() - 1} go into
     * {@code values} at their places. Returns early, the values left as they are, once
     * {@code ending} answers true; throws a failure of the call as a whole, and records the
     * unreadable lines as NaN when the policy does.
     */
    void evaluate(Call call, Source designs, double[] values, BooleanSupplier ending) {
        if (ending.getAsBoolean()) return;
        Path dir = null;
        Process process = null;
        try {
            dir = keep != null ? Files.createDirectories(keep.resolve(call.directoryName()))
                    : Programs.scratchDirectory("ozv-miga-batch");
            Path designsFile = dir.resolve("designs.csv");
            Path valuesFile = dir.resolve("values.txt");
            Path stdout = dir.resolve("stdout.txt");
            Path stderr = dir.resolve("stderr.txt");
            Files.deleteIfExists(valuesFile);
            writeDesigns(designsFile, call, designs);
            ProcessBuilder builder = new ProcessBuilder(Programs.launched(arguments(designsFile, valuesFile)))
                    .redirectInput(designsFile.toFile()).redirectOutput(stdout.toFile()).redirectError(stderr.toFile());
            builder.environment().putAll(Map.of("MIGA_N", Integer.toString(names.size()), "MIGA_NAMES",
                    String.join(" ", names), "MIGA_DESIGNS", Integer.toString(call.to() - call.from())));
            process = Programs.start(builder);
            long deadline = timeout == null ? 0 : System.nanoTime() + timeout.toNanos();
            while (!process.waitFor(POLL_MILLIS, TimeUnit.MILLISECONDS)) {
                if (ending.getAsBoolean()) {
                    Programs.killTree(process);
                    return;
                }
                if (timeout != null && System.nanoTime() - deadline > 0) {
                    Programs.killTree(process);
                    throw new CommandObjective.Failure(call.describe() + ": " + words.get(0)
                            + " ran longer than the timeout of " + OptimizeCommand.seconds(timeout) + " and was killed",
                            CommandObjective.tail(stderr));
                }
            }
            int status = process.exitValue();
            if (status != 0) {
                if (ending.getAsBoolean()) return;
                throw new CommandObjective.Failure(call.describe() + ": " + words.get(0) + " exited with status "
                        + status, CommandObjective.tail(stderr));
            }
            Path answer = valuesFile;
            if (!this.valuesFile) answer = stdout;
            else if (!Files.exists(valuesFile))
                throw new CommandObjective.Failure(call.describe() + ": " + words.get(0) + " exited with status 0 "
                        + "and wrote no values file", CommandObjective.tail(stderr));
            read(call, answer, designs, values, CommandObjective.tail(stderr));
        } catch (InterruptedException e) {
            if (process != null) Programs.killTree(process);
            Thread.currentThread().interrupt();
        } catch (Programs.Ending e) {
            // the command exits
        } catch (IOException e) {
            throw new CommandObjective.Failure(call.describe() + ": cannot run " + words.get(0) + ": "
                    + Main.describe(e), List.of());
        } finally {
            if (process != null) Programs.ended(process);
            if (keep == null) Programs.remove(dir);
        }
    }

    private List<String> arguments(Path designsFile, Path valuesFile) {
        List<String> arguments = new ArrayList<>();
        for (String word : words) {
            Matcher m = PLACEHOLDER.matcher(word);
            StringBuilder b = new StringBuilder();
            while (m.find()) {
                Path file = m.group(1).equals("values") ? valuesFile : designsFile;
                m.appendReplacement(b, Matcher.quoteReplacement(file.toString()));
            }
            m.appendTail(b);
            arguments.add(b.toString());
        }
        return arguments;
    }

    private void writeDesigns(Path file, Call call, Source designs) throws IOException {
        StringBuilder text = new StringBuilder((call.to() - call.from() + 1) * names.size() * 24);
        text.append(String.join(",", names)).append('\n');
        for (int i = call.from(); i < call.to(); i++) {
            double[] design = designs.design(i);
            for (int v = 0; v < design.length; v++) {
                if (v > 0) text.append(',');
                text.append(format.text(design[v]));
            }
            text.append('\n');
        }
        Files.write(file, text.toString().getBytes(StandardCharsets.US_ASCII));
    }

    /** The values of the call from its file: one per line, blank lines at the end aside. */
    private void read(Call call, Path file, Source designs, double[] values, List<String> stderr) throws IOException {
        List<String> lines = new ArrayList<>(CommandObjective.lines(file));
        while (!lines.isEmpty() && lines.get(lines.size() - 1).isBlank()) lines.remove(lines.size() - 1);
        int count = call.to() - call.from();
        if (lines.size() != count)
            throw new CommandObjective.Failure(call.describe() + ": " + words.get(0) + " wrote " + lines.size()
                    + (lines.size() == 1 ? " value" : " values") + " for " + count
                    + (count == 1 ? " design" : " designs") + (valuesFile ? "" : " on standard output"), stderr);
        for (int line = 0; line < count; line++) {
            String text = lines.get(line).strip();
            Double value = CommandObjective.parse(text);
            int index = call.from() + line;
            if (value != null) {
                values[index] = value;
                continue;
            }
            String shown = text.length() > 80 ? text.substring(0, 80) + "..." : text;
            CommandObjective.Failure failure = new CommandObjective.Failure(call.describe() + ": line " + (line + 1)
                    + " of the values, '" + shown + "', is not a number, for "
                    + describer.describe(designs.design(index)), stderr);
            values[index] = policy.recorded(failure, 1);
        }
    }
}
