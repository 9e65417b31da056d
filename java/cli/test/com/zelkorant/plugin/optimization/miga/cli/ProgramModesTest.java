package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The three ways to run the user's program: once per design, as a server per thread, once per batch. */
class ProgramModesTest {
    private static final Path EXAMPLES = Path.of(System.getenv("OZV_SOURCE_DIR"), "examples");
    private static final List<String> SMALL = List.of("--islands", "2", "--population", "6", "--generations", "3",
            "--quiet", "--lower", "-1", "--upper", "1", "--dimensions", "2");

    private static Cli.Outcome run(List<String> options) {
        return Cli.run(Cli.with(SMALL, options).toArray(String[]::new));
    }

    /** The options of each mode for a program that computes the sum of the squares. */
    static List<String> sumOfSquares(String mode) {
        return switch (mode) {
            case "design" -> List.of("--command",
                    "sh -c 'awk \"{ s = 0; for (i = 1; i <= NF; i++) s += \\$i * \\$i; printf \\\"%.17g\\\\n\\\", s }\"'");
            case "serve-python" -> List.of("--serve", "--command", EXAMPLES.resolve("sum_of_squares_server.py").toString());
            case "serve-shell" -> List.of("--serve", "--command", EXAMPLES.resolve("sum_of_squares_server.sh").toString());
            case "batch" -> List.of("--batch-command", EXAMPLES.resolve("sum_of_squares_batch.py") + " {designs} {values}");
            case "batch-of-5" -> List.of("--batch-command", EXAMPLES.resolve("sum_of_squares_batch.py")
                    + " {designs} {values}", "--batch-size", "5");
            default -> throw new IllegalArgumentException(mode);
        };
    }

    /**
     * The same function in every mode gives the same results, bit for bit, at 1 and 4 threads,
     * with --compare, --jobs and --cache; the example servers in Python and in shell among them.
     */
    @Test
    void everyModeGivesTheResultsOfPerDesignModeAtAnyThreads(@TempDir Path dir) throws Exception {
        String reference = null;
        for (String mode : List.of("design", "serve-python", "serve-shell", "batch", "batch-of-5")) {
            for (String threads : List.of("1", "4")) {
                Path json = dir.resolve(mode + threads + ".json");
                List<String> options = new ArrayList<>(sumOfSquares(mode));
                options.addAll(List.of("--threads", threads, "--compare", "islands=1,2", "--jobs", "2", "--cache",
                        "--json", json.toString()));
                Cli.Outcome outcome = run(options);
                assertEquals(0, outcome.status(), mode + " " + threads + ": " + outcome);
                String text = Files.readString(json).replaceAll("\"(elapsedSeconds|threads)\": [0-9.E-]+", "")
                        .replaceAll("\"command\": \\[[^]]*\\]", "").replaceAll("\"bits\": [^,]*", "");
                if (reference == null) reference = text;
                assertEquals(reference, text, mode + " at " + threads + " threads");
            }
        }
        assertTrue(reference.contains("\"bestValue\": "), reference);
    }

    /**
     * A value comes back exactly as the program printed it, and a design reaches the program
     * exactly, in both formats: a program that returns its first value gives a best value with
     * the bits of the best design's first variable.
     */
    @ParameterizedTest
    @ValueSource(strings = {"design scientific", "design plain", "serve scientific", "serve plain", "batch scientific",
            "batch plain"})
    void valuesGoAndComeBackBitForBit(String modeAndFormat, @TempDir Path dir) throws Exception {
        String mode = modeAndFormat.split(" ")[0];
        String format = modeAndFormat.split(" ")[1];
        String check = format.equals("plain") ? "case $x in *[eE]*) echo exponent >&2; exit 9;; esac; " : "";
        List<String> options = new ArrayList<>(switch (mode) {
            case "design" -> List.of("--command", "sh -c 'read x rest; " + check + "echo $x'");
            case "serve" -> List.of("--serve", "--command", "sh -c 'while read x rest; do " + check + "echo $x; done'");
            default -> List.of("--batch-command", "sh -c 'tail -n +2 \"$1\" | while IFS=, read x rest; do " + check
                    + "echo $x; done > \"$2\"' sh {designs} {values}");
        });
        Path json = dir.resolve("r.json");
        options.addAll(List.of("--format", format, "--bits", "32", "--lower", "-3e-7", "--upper", "7e5", "--json",
                json.toString()));
        Cli.Outcome outcome = run(options);
        assertEquals(0, outcome.status(), outcome::toString);
        Matcher m = Pattern.compile("\"bestValue\": (\\S+), \"bestDesign\": \\[(\\S+), (\\S+)\\]")
                .matcher(Files.readString(json));
        assertTrue(m.find(), Files.readString(json));
        assertEquals(Double.doubleToRawLongBits(Double.parseDouble(m.group(2))),
                Double.doubleToRawLongBits(Double.parseDouble(m.group(1))), m.group());
    }

    /**
     * Both formats read back as the same double: the 17 digits of %.16e in scientific
     * notation (the same text as the formatter's), or the shortest plain decimal.
     */
    @Test
    void bothFormatsReadBackExactlyInTheirShape() {
        Object[][] cases = {{0.1, "0.1", "1.0000000000000000e-01"},
            {4.425650415808347, "4.425650415808347", "4.4256504158083470e+00"},
            {1e-7, "0.0000001", "1.0000000000000000e-07"},
            // the JDK's Double.toString writes this one with 17 digits, where 2 read back
            {-2.5e22, "-25000000000000000000000", "-2.4999999999999998e+22"}, {100.0, "100", "1.0000000000000000e+02"},
            {-0.0, "-0", "-0.0000000000000000e+00"}, {1.0 / 3, "0.3333333333333333", "3.3333333333333330e-01"},
            {Double.MIN_VALUE, "0." + "0".repeat(323) + "5", "4.9000000000000000e-324"}};
        for (Object[] c : cases) {
            assertEquals(c[1], ValueFormat.PLAIN.text((double) c[0]), String.valueOf(c[0]));
            assertEquals(c[2], ValueFormat.SCIENTIFIC.text((double) c[0]), String.valueOf(c[0]));
        }
        java.util.Random random = new java.util.Random(7);
        for (int i = 0; i < 10_000; i++) {
            double v = i % 2 == 0 ? Double.longBitsToDouble(random.nextLong()) : (random.nextDouble() - 0.5) * 1e3;
            if (!Double.isFinite(v)) continue;
            String plain = ValueFormat.PLAIN.text(v);
            String scientific = ValueFormat.SCIENTIFIC.text(v);
            assertFalse(plain.contains("e") || plain.contains("E"), plain);
            assertEquals(String.format(java.util.Locale.ROOT, "%.16e", v), scientific);
            for (String text : List.of(plain, scientific))
                assertEquals(Double.doubleToRawLongBits(v), Double.doubleToRawLongBits(Double.parseDouble(text)), text);
        }
    }

    /**
     * A server that crashes on some designs, with --on-failure nan: the design it crashed on is
     * NaN and the designs sent after it go to a fresh copy, so that the run is per-design mode's.
     */
    @Test
    void aCrashedServerLeavesOnlyItsDesignNaN(@TempDir Path dir) throws Exception {
        String crash = "case $x in -0.[6-9]*) echo crashed >&2; exit 1;; esac; echo $x";
        List<String> texts = new ArrayList<>();
        for (List<String> program : List.of(List.of("--command", "sh -c 'read x rest; " + crash + "'"),
                List.of("--serve", "--command", "sh -c 'while read x rest; do " + crash + "; done'"))) {
            Path json = dir.resolve("r.json");
            List<String> options = new ArrayList<>(program);
            Path csv = dir.resolve("h.csv");
            options.addAll(List.of("--on-failure", "nan", "--format", "plain", "--threads", "2", "--generations", "6",
                    "--json", json.toString(), "--csv", csv.toString()));
            Cli.Outcome outcome = run(options);
            assertEquals(0, outcome.status(), outcome::toString);
            assertTrue(outcome.err().contains("  | crashed"), outcome::toString);
            String text = Files.readString(json).replaceAll("\"(elapsedSeconds|threads)\": [0-9.E-]+", "");
            texts.add(text.substring(text.indexOf("\"variables\""))
                    + Files.readString(csv).replaceAll("(?m)^([^,]*,[^,]*),[^,]*", "$1"));
        }
        assertEquals(texts.get(0), texts.get(1));
    }

    static Stream<Arguments> failures() {
        String restart = "sh -c 'echo cannot load the model >&2; exit 5'";
        return Stream.of(
                // server mode: the design in flight fails as in per-design mode
                Arguments.of(List.of("--serve", "--command", "sh -c 'read l; echo 1; read l; echo boom >&2; exit 3'"),
                        "sh exited with status 3 on design (x1=", "boom"),
                Arguments.of(List.of("--serve", "--command", "sh -c 'while read l; do echo hello; done'"),
                        "sh printed 'hello', not a number, for design (x1=", null),
                Arguments.of(List.of("--serve", "--command", "sh -c 'while read l; do echo thinking >&2; sleep 30; done'",
                        "--eval-timeout", "300ms"), "sh ran longer than the timeout of 0.3s on design (x1=", "thinking"),
                // a server that never answers ends the run after 3 failed starts, NaN or not
                Arguments.of(List.of("--serve", "--command", restart, "--on-failure", "nan"),
                        "sh failed 3 times in a row before answering its first design, and the run ends; the last "
                                + "time it exited with status 5 on design (x1=", "cannot load the model"),
                // batch mode: the call, the line and the status
                Arguments.of(List.of("--batch-command", "sh -c 'tail -n +3 \"$1\" | sed s/.*/1/ > \"$2\"' sh {designs} "
                        + "{values}"), "batch 1 of 1 of generation 1 (designs 1 to 12): sh wrote 11 values for 12 designs",
                        null),
                Arguments.of(List.of("--batch-command", "sh -c 'tail -n +2 | sed 3s/.*/oops/\\;s/.*,/1/'", "--batch-size",
                        "4"), "batch 1 of 3 of generation 1 (designs 1 to 4): line 3 of the values, 'oops', is not a "
                        + "number, for design (x1=", null),
                Arguments.of(List.of("--batch-command", "sh -c 'echo out of licences >&2; exit 4'", "--batch-size", "6"),
                        "batch 1 of 2 of generation 1 (designs 1 to 6): sh exited with status 4", "out of licences"),
                Arguments.of(List.of("--batch-command", "sh -c 'sleep 30' sh {designs}", "--eval-timeout", "300ms"),
                        "batch 1 of 1 of generation 1 (designs 1 to 12): sh ran longer than the timeout of 0.3s", null));
    }

    /** Each way a program fails ends the run with status 1, naming what failed and quoting its standard error. */
    @ParameterizedTest
    @MethodSource("failures")
    void aFailingProgramEndsTheRunSayingWhatFailed(List<String> options, String message, String stderrLine) {
        long start = System.nanoTime();
        Cli.Outcome outcome = run(options);
        assertEquals(1, outcome.status(), outcome::toString);
        // the failure that ends the run is the last message, after any recorded as NaN
        String last = outcome.errLines().stream().filter(l -> l.startsWith("./run: ")).reduce((a, b) -> b).orElse("");
        assertTrue(last.contains(message), outcome::toString);
        if (stderrLine != null) assertTrue(outcome.errLines().contains("  | " + stderrLine), outcome::toString);
        assertTrue(System.nanoTime() - start < TimeUnit.SECONDS.toNanos(20), "the run ended at once");
    }

    /** With --on-failure nan a batch's unreadable lines are NaN, its other values count; --keep-batches keeps the files. */
    @Test
    void inABatchOnlyTheUnreadableLinesAreRecordedAsNaN(@TempDir Path dir) throws Exception {
        Cli.Outcome outcome = run(List.of("--batch-command", "sh -c 'tail -n +2 | sed 3s/.*/oops/\\;s/,.*//'",
                "--on-failure", "nan", "--keep-batches", dir.toString()));
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.err().contains("recorded as NaN: batch 1 of 1 of generation 1 (designs 1 to 12): line 3 of "
                + "the values, 'oops', is not a number"), outcome::toString);
        assertTrue(outcome.err().endsWith("./run: 3 evaluations of the program failed and were recorded as NaN\n"),
                outcome::toString);
        assertTrue(outcome.out().startsWith("completed: 3 generations"), outcome::toString);
        Path first = dir.resolve("generation-00001-batch-0001");
        List<String> designs = Files.readAllLines(first.resolve("designs.csv"));
        assertEquals(13, designs.size());
        assertEquals("x1,x2", designs.get(0));
        assertEquals("oops", Files.readAllLines(first.resolve("stdout.txt")).get(2));
        assertTrue(Files.exists(dir.resolve("generation-00003-batch-0001").resolve("designs.csv")));
    }

    static Stream<Arguments> refused() {
        return Stream.of(
                Arguments.of(List.of("--serve", "--command", "/nonexistent/solver"), "--command",
                        "cannot start /nonexistent/solver: no such file"),
                Arguments.of(List.of("--batch-command", "no-such-solver-here {designs}"), "--batch-command",
                        "cannot start no-such-solver-here: no such executable file in $PATH"),
                // found before the first evaluation, even when failures would be NaN
                Arguments.of(List.of("--command", "/nonexistent/solver {x}", "--on-failure", "nan"), "--command",
                        "cannot start /nonexistent/solver: no such file"),
                Arguments.of(List.of("--command", "NOEXEC {x}"), "--command", "NOEXEC: not executable (chmod +x?)"),
                Arguments.of(List.of("--serve", "--command", "NOEXEC"), "--command", "NOEXEC: not executable (chmod +x?)"),
                Arguments.of(List.of("--command", "BADINTERPRETER"), "--command",
                        "its interpreter /nonexistent/python (the file's #! line) is missing"),
                Arguments.of(List.of("--serve", "--command", "sh -c 'cat' sh {x1}"), "--command",
                        "has the placeholder {x1}, which --serve does not fill"),
                Arguments.of(List.of("--batch-command", "sh {designs} {x}"), "--batch-command",
                        "has the placeholder {x}; a batch command knows only {designs}"),
                Arguments.of(List.of("--serve", "--batch-command", "sh {designs}"), "--serve",
                        "applies to --command, not to --batch-command"),
                Arguments.of(List.of("--serve"), "--serve", "needs --command"),
                Arguments.of(List.of("--command", "sh", "--batch-command", "sh {designs}"), "--batch-command",
                        "cannot be used with --command"),
                Arguments.of(List.of("--command", "sh", "--batch-size", "4"), "--batch-size", "needs --batch-command"),
                Arguments.of(List.of("--batch-command", "sh {designs}", "--batch-size", "0"), "--batch-size",
                        "is below the least value 1"),
                Arguments.of(List.of("--batch-command", "sh {designs}", "--keep-batches", "/nonexistent"),
                        "--keep-batches", "is not a directory"),
                Arguments.of(List.of("--command", "sh", "--format", "hex"), "--format", "'hex' is not one of scientific, plain"));
    }

    /** A program that cannot run, or options that do not fit its mode: exit 2 with two lines, before anything runs. */
    @ParameterizedTest
    @MethodSource("refused")
    void aProgramThatCannotRunIsRefusedBeforeTheFirstEvaluation(List<String> options, String option, String reason,
            @TempDir Path dir) throws Exception {
        Path noexec = Files.writeString(dir.resolve("solver.sh"), "#!/bin/sh\necho 1\n");
        Files.setPosixFilePermissions(noexec, PosixFilePermissions.fromString("rw-r--r--"));
        Path badInterpreter = Files.writeString(dir.resolve("model.py"), "#!/nonexistent/python\nprint(1)\n");
        Files.setPosixFilePermissions(badInterpreter, PosixFilePermissions.fromString("rwxr-xr-x"));
        List<String> args = new ArrayList<>();
        for (String option2 : options)
            args.add(option2.replace("NOEXEC", noexec.toString()).replace("BADINTERPRETER", badInterpreter.toString()));
        Cli.Outcome outcome = run(args);
        assertEquals(2, outcome.status(), outcome::toString);
        assertEquals(2, outcome.errLines().size(), outcome::toString);
        String first = outcome.errLines().get(0);
        assertTrue(first.startsWith("./run: Invalid value for option '" + option + "'"), first);
        assertTrue(first.contains(reason.replace("NOEXEC", noexec.toString())), first);
        assertEquals("", outcome.out());
    }

    /** A program whose every value is NaN: the run fails, and says so once. */
    @Test
    void noDesignWithAValueIsSaidOnce() {
        Cli.Outcome outcome = run(List.of("--serve", "--command", "sh -c 'while read l; do echo nan; done'"));
        assertEquals(1, outcome.status(), outcome::toString);
        assertEquals(List.of("./run: no design got a value that is a number in 3 generations"), outcome.errLines());
    }

    /** The headline names the program that the interpreter runs, not the interpreter. */
    @Test
    void theHeadlineNamesTheProgramNotItsInterpreter() {
        List<String> args = new ArrayList<>(List.of("--islands", "1", "--population", "2", "--generations", "1",
                "--lower", "-1", "--upper", "1", "--dimensions", "3", "--serve", "--command",
                "python3 -u " + EXAMPLES.resolve("sum_of_squares_server.py")));
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.outLines().get(0).startsWith("sum_of_squares_server.py in 3 variables on [-1, 1]"),
                outcome::toString);
    }

    /** With a journal, finished runs of a server or of batches are reported again without evaluating. */
    @ParameterizedTest
    @ValueSource(strings = {"serve-shell", "batch-of-5"})
    void aJournalKeepsTheRunsOfEachMode(String mode, @TempDir Path dir) throws Exception {
        List<String> options = new ArrayList<>(sumOfSquares(mode));
        options.addAll(List.of("--journal", dir.resolve("runs.db").toString(), "--runs", "2"));
        List<String> first = new ArrayList<>(options);
        first.addAll(List.of("--json", dir.resolve("first.json").toString()));
        assertEquals(0, run(first).status());
        List<String> again = new ArrayList<>(options);
        again.addAll(List.of("--json", dir.resolve("again.json").toString()));
        List<String> args = new ArrayList<>(Cli.with(SMALL, again));
        args.remove("--quiet");
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.out().contains("(seed 2) is already complete: nothing to evaluate"), outcome::toString);
        assertEquals(Files.readString(dir.resolve("first.json")).replaceAll("\"elapsedSeconds\": [0-9.E-]+", ""),
                Files.readString(dir.resolve("again.json")).replaceAll("\"elapsedSeconds\": [0-9.E-]+", ""));
    }
}
