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
                bad(List.of("--populaton", "5"), "--populaton", "--populaton"),
                bad(List.of("--population", "abc"), "--population", "abc"),
                bad(List.of("--population", "0"), "--population", "0"),
                bad(List.of("--bits=33"), "--bits", "33"),
                bad(List.of("--mutation", "1.5"), "--mutation", "1.5"),
                bad(List.of("--function", "nope"), "--function", "nope"),
                bad(List.of("--time-limit", "soon"), "--time-limit", "soon"),
                bad(List.of("--time-limit", "0ms"), "--time-limit", "0ms"),
                bad(List.of("--plot", "chart.jpg"), "--plot", "chart.jpg"),
                bad(List.of("--plot-size", "800by500"), "--plot-size", "800by500"),
                bad(List.of("--lower", "3", "--upper", "1"), "--lower", "3"),
                bad(List.of("--compare", "seed=1,2"), "--compare", "seed=1,2"),
                bad(List.of("--compare", "population"), "--compare", "population"),
                // a compared value is checked as if it were given as the option itself
                bad(List.of("--compare", "population=10,x"), "--compare", "population=10,x"),
                bad(List.of("--compare", "islands=2,0"), "--compare", "islands=2,0"),
                bad(List.of("--compare", "islands=2", "--compare", "population=5"), "--compare", "population=5"),
                bad(List.of("--plot-size", "100x80"), "--plot-size", "100x80"),
                bad(List.of("--threads", "100000"), "--threads", "100000"),
                // stage shares in percent: positive numbers that sum to 100
                bad(List.of("--stages", "70,20"), "--stages", "70,20"),
                bad(List.of("--stages", "100,0"), "--stages", "100,0"),
                bad(List.of("--stages", "120,-20"), "--stages", "120,-20"),
                bad(List.of("--stages", "70,,30"), "--stages", "70,,30"),
                bad(List.of("--stages", "seventy"), "--stages", "seventy"),
                bad(List.of("--stages", "NaN"), "--stages", "NaN"),
                bad(List.of("--compare", "stages=100;70,15"), "--compare", "stages=100;70,15"),
                bad(List.of("--island-threads", "0"), "--island-threads", "0"),
                bad(List.of("--dimensions", "4000000"), "--dimensions", "4000000"),
                // output files that cannot be written, before any evaluation
                bad(List.of("--csv", "/nonexistent/dir/h.csv"), "--csv", "/nonexistent/dir/h.csv"),
                bad(List.of("--json", "/"), "--json", "/"),
                bad(List.of("--csv", "-", "--json", "-"), "--json", "-"),
                bad(List.of("--csv", "same.csv", "--json", "same.csv"), "--json", "same.csv"),
                // the program of --command and what it needs
                bad(List.of("--command", "sim {x}"), "--command", "sim {x}"),
                bad(List.of("--command", "sim {y}", "--lower", "0", "--upper", "1"), "--command", "sim {y}"),
                bad(List.of("--command", "sim 'x", "--lower", "0", "--upper", "1"), "--command", "sim 'x"),
                bad(List.of("--command", "sim", "--lower", "0", "--upper", "1", "--function", "ackley"),
                        "--function", "ackley"),
                bad(List.of("--eval-timeout", "5s"), "--eval-timeout", "5s"),
                bad(List.of("--worker-timeout", "5s"), "--worker-timeout", "5s"),
                bad(List.of("--mpi", "--worker-timeout", "0s"), "--worker-timeout", "0s"),
                bad(List.of("--tournament", "-0.1"), "--tournament", "-0.1"),
                bad(List.of("--command", "sim", "--variables", "/nonexistent.csv"), "--variables", "/nonexistent.csv"),
                bad(List.of("--command", "sim", "--on-failure", "retry"), "--on-failure", "retry"),
                // the size that makes a run too big, with all three sizes
                bad(List.of("--population", "100000000", "--islands", "1"), "--population", "100000000",
                        "10 dimensions on 1 island of 100000000"),
                // an option given twice, or a compared value
                bad(List.of("--csv", "a.csv", "--csv", "b.csv"), "--csv", "b.csv", "repeats --csv 'a.csv'"),
                bad(List.of("--quiet", "--threads", "2", "-q"), "--quiet", "--quiet", "is given twice"),
                bad(List.of("--compare", "population=10,10"), "--compare", "population=10,10",
                        "gives population=10 twice"),
                // numbers as programs print them reach the option's own check
                bad(List.of("--stall-tolerance", "NaN"), "--stall-tolerance", "NaN", "must be a number"),
                bad(List.of("--mutation", "nan"), "--mutation", "nan", "is not between 0 and 1"),
                bad(List.of("--target", "inf"), "--target", "inf", "is not a finite number"),
                bad(List.of("--crossover", "half"), "--crossover", "half", "is not a number"));
    }

    private static Arguments bad(List<String> args, String option, String value) {
        return bad(args, option, value, "");
    }

    /** Arguments that are refused, the option and the value that the message names, and a part of its reason. */
    private static Arguments bad(List<String> args, String option, String value, String reason) {
        return Arguments.of(args, option, value, reason);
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
                Arguments.of("[{\"name\": \"h\", \"lower\": 0 \"upper\": 1}]", "is not valid JSON"),
                Arguments.of("[\n  {\"name\": \"h\",\n", "is not valid JSON: unexpected end of file at line 2"),
                Arguments.of("[{\"name\": \"h\", \"lower\": 0, \"upper\": 1, \"bitz\": 8}]",
                        "variable 1 has the unknown field 'bitz'"),
                // only the last field, bits, may be left out of a row
                Arguments.of("name,bits,lower,upper\nh,0,1\n", "line 2 has 3 fields, the header 4"));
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
    void aBadOptionOrValueGivesStatusTwoAndTwoLines(List<String> args, String option, String value, String reason) {
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(2, outcome.status(), outcome::toString);
        List<String> lines = outcome.errLines();
        assertEquals(2, lines.size(), outcome::toString);
        assertTrue(lines.get(0).contains("'" + option + "'") && lines.get(0).contains("'" + value + "'")
                && lines.get(0).contains(reason), lines.get(0));
        assertTrue(lines.get(1).contains("--help"), lines.get(1));
        assertEquals("", outcome.out(), "no usage dump and no run");
    }

    /**
     * --tournament 0 is taken as the kit takes relativeTournamentSize(0): like every fraction that
     * gives less than one entrant, a tournament of one, the same run as 0.05 of 10.
     */
    @Test
    void aTournamentOfZeroIsATournamentOfOne() {
        List<String> runs = new java.util.ArrayList<>();
        for (String fraction : List.of("0", "0.05", "0.2")) {
            Cli.Outcome outcome = Cli.run("--generations", "4", "--islands", "2", "--population", "10", "--quiet",
                    "--tournament", fraction, "--csv", "-");
            assertEquals(0, outcome.status(), outcome::toString);
            runs.add(outcome.out().replaceAll("(?m)^([^,]*,[^,]*,)[^,]*", "$1"));
        }
        assertEquals(runs.get(1), runs.get(0));
        assertFalse(runs.get(2).equals(runs.get(0)), "a tournament of two is another run");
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

    /** Bare, the command ends by saying how to see the search; with any option it does not. */
    @Test
    void aBareRunEndsWithHowToDrawIt() {
        Cli.Outcome bare = Cli.run();
        assertEquals(0, bare.status(), bare::toString);
        List<String> lines = bare.outLines();
        assertEquals("to see how the search converged: ./run --plot convergence.svg (or .png)",
                lines.get(lines.size() - 1));
        assertTrue(lines.get(lines.size() - 2).startsWith("best value "), bare::toString);
        assertFalse(Cli.run("--generations", "1").out().contains("--plot"));
    }

    /** --version prints the version that the build gave the jar. */
    @Test
    void versionPrintsTheBuildsVersion() throws Exception {
        String cmake = Files.readString(Path.of(System.getenv("OZV_SOURCE_DIR"), "CMakeLists.txt"));
        java.util.regex.Matcher project = java.util.regex.Pattern.compile("project\\(ozv-miga VERSION (\\S+)").matcher(cmake);
        assertTrue(project.find());
        Cli.Outcome outcome = Cli.run("--version");
        assertEquals(0, outcome.status(), outcome::toString);
        assertEquals(List.of("ozv-miga " + project.group(1)), outcome.outLines());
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
