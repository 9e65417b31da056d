package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Random;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** An external program as the objective: its design, its value, its failures and its threads. */
class CommandTest {
    private static final String[] SMALL = {"--islands", "2", "--population", "6", "--generations", "3", "--quiet"};

    private static Cli.Outcome run(List<String> options) {
        return Cli.run(Cli.with(List.of(SMALL), options).toArray(String[]::new));
    }

    static Stream<Arguments> failingPrograms() {
        return Stream.of(
                Arguments.of("sh -c 'echo first >&2; echo the solver diverged >&2; exit 3'", List.of(),
                        "exited with status 3", "the solver diverged"),
                Arguments.of("sh -c 'echo converged; echo done'", List.of(), "printed 'done' as its last line, not a number",
                        null),
                Arguments.of("true", List.of(), "printed nothing on standard output", null),
                Arguments.of("sh -c 'echo still meshing >&2; sleep 20'", List.of("--eval-timeout", "300ms"),
                        "ran longer than the timeout of 0.3s", "still meshing"));
    }

    /** Each way a program fails ends the run with status 1, naming the design and quoting its standard error. */
    @ParameterizedTest
    @MethodSource("failingPrograms")
    void aFailingProgramEndsTheRunWithItsDesignStatusAndStandardError(String command, List<String> options,
            String reason, String stderrLine) {
        List<String> args = new ArrayList<>(List.of("--command", command, "--lower", "-1", "--upper", "1",
                "--dimensions", "2"));
        args.addAll(options);
        Cli.Outcome outcome = run(args);
        assertEquals(1, outcome.status(), outcome::toString);
        List<String> lines = outcome.errLines();
        assertTrue(lines.get(0).contains(reason), outcome::toString);
        assertTrue(lines.get(0).matches(".*design \\(x1=-?[0-9.E-]+, x2=-?[0-9.E-]+\\).*"), lines.get(0));
        if (stderrLine != null) {
            assertEquals("  | " + stderrLine, lines.get(lines.size() - 1), outcome::toString);
        } else {
            assertEquals(1, lines.size(), outcome::toString);
        }
        assertEquals("", outcome.out());
    }

    /** With --on-failure nan the failed designs are NaN and the run goes on to its result. */
    @Test
    void failuresRecordedAsNanLetTheRunFinish() {
        // fails on every design with a negative first value, about half of them
        Cli.Outcome outcome = run(List.of("--command",
                "sh -c 'case $1 in -*) echo negative >&2; exit 1;; esac; echo $1' sh {x1}",
                "--lower", "-1", "--upper", "1", "--dimensions", "1", "--on-failure", "nan"));
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.out().startsWith("completed: 3 generations"), outcome::toString);
        Matcher best = Pattern.compile("best value (\\S+)").matcher(outcome.out());
        assertTrue(best.find() && Double.parseDouble(best.group(1)) >= 0, outcome::toString);
        assertTrue(outcome.err().contains("recorded as NaN: sh exited with status 1 on design (x1=-"), outcome::toString);
        assertTrue(outcome.err().contains("  | negative"), outcome::toString);
        assertTrue(outcome.err().matches("(?s).*\\n\\./run: \\d+ evaluations of the program failed and were recorded as NaN\\n"),
                outcome::toString);
    }

    /** Every value reaches the program as the same double, by argument, by standard input and by environment. */
    @Test
    void designValuesReachTheProgramExactlyAndItsValueComesBackExactly(@TempDir Path dir) throws Exception {
        Path variables = dir.resolve("variables.json");
        Files.writeString(variables, "[{\"name\": \"a\", \"lower\": -3, \"upper\": 7, \"bits\": 32},"
                + " {\"name\": \"b_2\", \"lower\": 0.1, \"upper\": 0.7, \"bits\": 32}]");
        // The program checks that the three forms agree ({x} as a word of its own is a word per
        // value, inside a word the values apart by spaces), then returns b_2 itself above 0.25, so the
        // best value is a design value away from the bounds.
        String program = "sh -c 'read line; [ \"$line\" = \"$MIGA_X\" ] && [ \"$1 $2\" = \"$line\" ] && [ \"$3\" = \"all=$line\" ] && [ \"$4 $5\" = \"$line\" ]"
                + " && [ \"$MIGA_B_2\" = \"$2\" ] && [ \"$MIGA_X2\" = \"$2\" ] && [ \"$MIGA_A\" = \"$1\" ]"
                + " || { echo mismatch >&2; exit 1; };"
                + " awk -v b=\"$2\" \"BEGIN { exit !(b > 0.25) }\" && echo \"$2\" || echo 1000' sh {a} {b_2} all={x} {x}";
        Path json = dir.resolve("r.json");
        Path csv = dir.resolve("h.csv");
        Cli.Outcome outcome = run(List.of("--command", program, "--variables", variables.toString(),
                "--generations", "5", "--json", json.toString(), "--csv", csv.toString()));
        assertEquals(0, outcome.status(), outcome::toString);
        String text = Files.readString(json);
        Matcher m = Pattern.compile("\"bestValue\": (\\S+), \"bestDesign\": \\[(\\S+), (\\S+)\\]").matcher(text);
        assertTrue(m.find(), text);
        double value = Double.parseDouble(m.group(1));
        double b = Double.parseDouble(m.group(3));
        assertTrue(value > 0.25 && value < 0.7, text);
        assertEquals(Double.doubleToRawLongBits(b), Double.doubleToRawLongBits(value), text);
        assertTrue(text.contains("\"bestDesignByName\": {\"a\": " + m.group(2) + ", \"b_2\": " + m.group(3) + "}"), text);
        List<String> rows = Files.readAllLines(csv);
        assertTrue(rows.get(0).endsWith(",island_1,island_2,best_a,best_b_2"), rows.get(0));
        assertTrue(rows.get(5).endsWith("," + m.group(2) + "," + m.group(3)), rows.get(5));
    }

    /** A CSV row may leave out its last field, bits, and takes --bits; a row that gives it keeps its own. */
    @Test
    void aVariableWithoutBitsTakesTheBitsOption(@TempDir Path dir) throws Exception {
        Path variables = dir.resolve("variables.csv");
        Files.writeString(variables, "name,lower,upper,bits\nwidth,0,1\nheight,0,2,8\n");
        Cli.Outcome outcome = run(List.of("--command", "echo 1", "--variables", variables.toString(), "--bits", "5",
                "--json", "-"));
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.out().contains("\"variables\": [{\"name\": \"width\", \"lower\": 0.0, \"upper\": 1.0, "
                + "\"bits\": 5}, {\"name\": \"height\", \"lower\": 0.0, \"upper\": 2.0, \"bits\": 8}]"), outcome::toString);
    }

    @Test
    void seventeenDigitsReadBackAsTheSameDouble() {
        Random random = new Random(5);
        List<Double> values = new ArrayList<>(List.of(0.1, -0.0, Double.MIN_VALUE, Double.MAX_VALUE, 1.0 / 3,
                Math.nextUp(1.0), -123456.789e-300));
        for (int i = 0; i < 10_000; i++) values.add(Double.longBitsToDouble(random.nextLong()));
        for (double v : values) {
            if (Double.isNaN(v) || Double.isInfinite(v)) continue;
            String text = CommandObjective.text(v);
            assertEquals(Double.doubleToRawLongBits(v), Double.doubleToRawLongBits(Double.parseDouble(text)), text);
            assertEquals(v, CommandObjective.parse(text), text);
        }
        assertEquals(Double.NaN, CommandObjective.parse("nan"));
        assertEquals(Double.NEGATIVE_INFINITY, CommandObjective.parse("-inf"));
        assertEquals(null, CommandObjective.parse("1.5 kg"));
    }

    @Test
    void theWordsOfTheCommandAreSplitAsQuotedWordsAndNeverInterpreted() {
        assertEquals(List.of("sim", "a b", "c'd", "$HOME", "*", "x;y", "e\"f", "g h"),
                CommandWords.split("sim 'a b' \"c'd\" '$HOME' \\* x\\;y \"e\\\"f\" g\\ h"));
    }

    /** The results do not depend on how many programs run at once. */
    @Test
    void threadsGiveTheSameResultsAsOne(@TempDir Path dir) throws Exception {
        Path project = Path.of(System.getenv("OZV_SOURCE_DIR"));
        Path script = project.resolve("examples/cantilever.sh");
        List<String> jsons = new ArrayList<>();
        for (String threads : List.of("1", "6")) {
            Path json = dir.resolve("threads" + threads + ".json");
            Cli.Outcome outcome = run(List.of("--command", script + " {width} {height}", "--variables",
                    project.resolve("examples/cantilever.csv").toString(), "--generations", "6", "--threads", threads,
                    "--json", json.toString(), "--runs", "2"));
            assertEquals(0, outcome.status(), outcome::toString);
            jsons.add(Files.readString(json).replaceAll("\"(elapsedSeconds|threads)\": [0-9.E-]+", ""));
        }
        assertEquals(jsons.get(0), jsons.get(1));
        assertTrue(jsons.get(0).contains("\"bestDesignByName\": {\"width\": "), jsons.get(0));
    }

    /** The failure that ends the run ends the programs still under way: the run fails at once. */
    @Test
    void aFailureEndsTheOtherProgramsUnderWay(@TempDir Path dir) {
        // the first program to start fails soon, every other one would take half a minute
        String program = "sh -c 'if mkdir " + dir.resolve("first") + " 2>/dev/null; then sleep 0.3; exit 4; fi;"
                + " sleep 30; echo 1' sh {x}";
        long start = System.nanoTime();
        Cli.Outcome outcome = run(List.of("--command", program, "--lower", "0", "--upper", "1", "--dimensions", "1",
                "--threads", "4"));
        double seconds = (System.nanoTime() - start) / 1e9;
        assertEquals(1, outcome.status(), outcome::toString);
        assertTrue(outcome.err().contains("exited with status 4"), outcome::toString);
        assertTrue(seconds < 20, "the run waited " + seconds + " s for the programs after the failure");
    }

    /** A program that outlives the timeout is killed with the processes it started. */
    @Test
    void theTimeoutKillsTheProgramAndItsChildren(@TempDir Path dir) throws Exception {
        Path pids = dir.resolve("pids");
        Cli.Outcome outcome = run(List.of("--command", "sh -c 'sleep 30 & echo $! >> " + pids + "; wait' sh {x}",
                "--lower", "0", "--upper", "1", "--dimensions", "1", "--eval-timeout", "0.5", "--threads", "3"));
        assertEquals(1, outcome.status(), outcome::toString);
        List<String> started = Files.readAllLines(pids);
        assertFalse(started.isEmpty());
        for (String pid : started) assertFalse(Processes.stillRuns(pid), "sleep " + pid + " still runs");
    }
}
