package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import picocli.CommandLine;
import picocli.CommandLine.Model.OptionSpec;

/** Exit statuses and messages of the command line, and the completeness of --help. */
class CommandLineTest {

    static Stream<Arguments> badArguments() {
        return Stream.of(
                Arguments.of(List.of("--populaton", "5"), "--populaton", "--populaton"),
                Arguments.of(List.of("--population", "abc"), "--population", "abc"),
                Arguments.of(List.of("--population", "0"), "--population", "0"),
                Arguments.of(List.of("--bits=33"), "--bits", "33"),
                Arguments.of(List.of("--mutation", "1.5"), "--mutation", "1.5"),
                Arguments.of(List.of("--function", "nope"), "--function", "nope"),
                Arguments.of(List.of("--time-limit", "soon"), "--time-limit", "soon"),
                Arguments.of(List.of("--time-limit", "0ms"), "--time-limit", "0ms"),
                Arguments.of(List.of("--plot", "chart.jpg"), "--plot", "chart.jpg"),
                Arguments.of(List.of("--plot-size", "800by500"), "--plot-size", "800by500"),
                Arguments.of(List.of("--lower", "3", "--upper", "1"), "--lower", "3"),
                Arguments.of(List.of("--compare", "seed=1,2"), "--compare", "seed=1,2"),
                Arguments.of(List.of("--compare", "population"), "--compare", "population"),
                // a compared value is checked as if it were given as the option itself
                Arguments.of(List.of("--compare", "population=10,x"), "--compare", "population=10,x"),
                Arguments.of(List.of("--compare", "islands=2,0"), "--compare", "islands=2,0"),
                Arguments.of(List.of("--compare", "islands=2", "--compare", "population=5"), "--compare", "population=5"),
                Arguments.of(List.of("--plot-size", "100x80"), "--plot-size", "100x80"),
                Arguments.of(List.of("--threads", "100000"), "--threads", "100000"),
                // stage shares in percent: positive numbers that sum to 100
                Arguments.of(List.of("--stages", "70,20"), "--stages", "70,20"),
                Arguments.of(List.of("--stages", "100,0"), "--stages", "100,0"),
                Arguments.of(List.of("--stages", "120,-20"), "--stages", "120,-20"),
                Arguments.of(List.of("--stages", "70,,30"), "--stages", "70,,30"),
                Arguments.of(List.of("--stages", "seventy"), "--stages", "seventy"),
                Arguments.of(List.of("--stages", "NaN"), "--stages", "NaN"),
                Arguments.of(List.of("--compare", "stages=100;70,15"), "--compare", "stages=100;70,15"),
                Arguments.of(List.of("--island-threads", "0"), "--island-threads", "0"),
                Arguments.of(List.of("--dimensions", "4000000"), "--dimensions", "4000000"),
                // output files that cannot be written, before any evaluation
                Arguments.of(List.of("--csv", "/nonexistent/dir/h.csv"), "--csv", "/nonexistent/dir/h.csv"),
                Arguments.of(List.of("--json", "/"), "--json", "/"),
                Arguments.of(List.of("--csv", "-", "--json", "-"), "--json", "-"),
                Arguments.of(List.of("--csv", "same.csv", "--json", "same.csv"), "--json", "same.csv"),
                // the program of --command and what it needs
                Arguments.of(List.of("--command", "sim {x}"), "--command", "sim {x}"),
                Arguments.of(List.of("--command", "sim {y}", "--lower", "0", "--upper", "1"), "--command", "sim {y}"),
                Arguments.of(List.of("--command", "sim 'x", "--lower", "0", "--upper", "1"), "--command", "sim 'x"),
                Arguments.of(List.of("--command", "sim", "--lower", "0", "--upper", "1", "--function", "ackley"),
                        "--function", "ackley"),
                Arguments.of(List.of("--eval-timeout", "5s"), "--eval-timeout", "5s"),
                Arguments.of(List.of("--command", "sim", "--variables", "/nonexistent.csv"), "--variables", "/nonexistent.csv"),
                Arguments.of(List.of("--command", "sim", "--on-failure", "retry"), "--on-failure", "retry"));
    }

    static Stream<Arguments> badVariables() {
        return Stream.of(
                Arguments.of("name,lower,upper\nlength,0,1\nLENGTH,1,2\n", "declares 'LENGTH' twice"),
                Arguments.of("name,lower,upper\nx3,0,1\n", "kept for the placeholders"),
                Arguments.of("name,lower,upper\nN,0,1\n", "kept for the placeholders"),
                Arguments.of("name,lower,upper\nrm -rf,0,1\n", "is not letters, digits and _"),
                Arguments.of("name,lower,upper,bits\nh,0,1,40\n", "bits 40 is not between 1 and 32"),
                Arguments.of("name,lower,upper\nh,2,1\n", "lower 2 is not below upper 1"),
                Arguments.of("[{\"name\": \"h\", \"lower\": 0}]", "variable 1 has no upper"),
                Arguments.of("[{\"name\": \"h\",", "is not valid JSON"));
    }

    @ParameterizedTest
    @MethodSource("badVariables")
    void aBadVariablesFileIsRefusedWithItsReason(String content, String reason, @TempDir Path dir) throws Exception {
        Path file = dir.resolve("variables.txt");
        Files.writeString(file, content);
        Cli.Outcome outcome = Cli.run("--command", "sim", "--variables", file.toString());
        assertEquals(2, outcome.status(), outcome::toString);
        assertEquals(2, outcome.errLines().size(), outcome::toString);
        assertTrue(outcome.errLines().get(0).contains("'--variables': '" + file + "' "), outcome::toString);
        assertTrue(outcome.errLines().get(0).contains(reason), outcome::toString);
    }

    @ParameterizedTest
    @MethodSource("badArguments")
    void aBadOptionOrValueGivesStatusTwoAndTwoLines(List<String> args, String option, String value) {
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(2, outcome.status(), outcome::toString);
        List<String> lines = outcome.errLines();
        assertEquals(2, lines.size(), outcome::toString);
        assertTrue(lines.get(0).contains(option) && lines.get(0).contains("'" + value + "'"), lines.get(0));
        assertTrue(lines.get(1).contains("--help"), lines.get(1));
        assertEquals("", outcome.out(), "no usage dump and no run");
    }

    /** A file that cannot be written once the run is over loses no other file, and says why. */
    @Test
    void eachFileIsWrittenOnItsOwn(@TempDir Path dir) throws Exception {
        Path gone = dir.resolve("gone");
        Files.createDirectory(gone);
        Path json = gone.resolve("result.json");
        Path csv = dir.resolve("history.csv");
        // the objective removes the directory of --json while the run goes on
        Cli.Outcome outcome = Cli.run("--generations", "2", "--islands", "1", "--population", "2", "--quiet",
                "--command", "sh -c 'rm -rf " + gone + "; echo 1'", "--lower", "0", "--upper", "1",
                "--json", json.toString(), "--csv", csv.toString(), "--plot", dir.resolve("p.svg").toString());
        assertEquals(1, outcome.status(), outcome::toString);
        assertEquals(List.of("./run: cannot write --json " + json + ": no such file or directory"), outcome.errLines());
        assertEquals(3, Files.readAllLines(csv).size(), "a header and two generations");
        assertTrue(Files.readString(dir.resolve("p.svg")).contains("<svg"));
    }

    /** "-" writes a file to standard output, alone there; the report for people goes to standard error. */
    @Test
    void aDashWritesTheFileToStandardOutput() {
        Cli.Outcome outcome = Cli.run("--generations", "3", "--islands", "2", "--population", "4", "--csv", "-",
                "--progress", "lines", "--progress-every", "1");
        assertEquals(0, outcome.status(), outcome::toString);
        List<String> rows = outcome.outLines();
        assertEquals(4, rows.size(), outcome::toString);
        assertTrue(rows.get(0).startsWith("generation,evaluations,"), rows.get(0));
        assertTrue(rows.get(3).startsWith("3,24,"), rows.get(3));
        assertTrue(outcome.err().contains("completed: 3 generations"), outcome::toString);
    }

    @Test
    void withoutOptionsTheRunIsTenDimensionalRastriginOnTenIslandsOfFifty(@TempDir Path dir) throws Exception {
        Path csv = dir.resolve("h.csv");
        Cli.Outcome outcome = Cli.run("--generations", "1", "--csv", csv.toString());
        assertEquals(0, outcome.status(), outcome::toString);
        assertEquals("rastrigin in 10 dimensions on [-5.12, 5.12]: 10 islands of 50, 1 generation, seed 1",
                outcome.outLines().get(0));
        List<String> rows = java.nio.file.Files.readAllLines(csv);
        assertEquals(2, rows.size());
        assertEquals(16, rows.get(0).split(",").length, "the stage and ten island columns");
        assertTrue(rows.get(1).startsWith("1,500,"), rows.get(1));
        String design = outcome.outLines().get(2);
        assertEquals(10, design.split(",").length, "ten variables: " + design);
    }

    /** An example in quotes stays on one line, so that it can be copied. */
    @Test
    void helpNeverBreaksInsideAQuotedExample() {
        Cli.Outcome outcome = Cli.run("--help");
        for (String line : outcome.outLines()) {
            // quotes, not the apostrophes of words such as island's
            String quotes = line.replaceAll("(?<=\\p{L})'(?=\\p{L})", "").replaceAll("[^']", "");
            assertEquals(0, quotes.length() % 2, line);
        }
        assertTrue(outcome.out().contains("--compare 'population=20,50,100'\n"), outcome.out());
    }

    @Test
    void helpShowsEveryOptionAndTheDefaultOfEverySetting() {
        Cli.Outcome outcome = Cli.run("--help");
        assertEquals(0, outcome.status(), outcome::toString);
        String help = outcome.out().replaceAll("\\s+", " ");
        for (OptionSpec option : new CommandLine(new OptimizeCommand()).getCommandSpec().options()) {
            assertTrue(help.contains(option.longestName()), option.longestName());
            String defaultValue = option.defaultValue();
            if (defaultValue != null) {
                assertTrue(help.contains("(default: " + defaultValue + ")"), option.longestName() + " " + defaultValue);
            } else if (OptimizeCommand.COMPARABLE.contains(option.longestName().substring(2))) {
                assertTrue(String.join(" ", option.description()).contains("default"), option.longestName());
            }
        }
    }
}
