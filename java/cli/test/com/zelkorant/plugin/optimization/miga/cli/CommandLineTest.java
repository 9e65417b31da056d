package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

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
                Arguments.of(List.of("--compare", "population=10,x"), "--population", "x"),
                Arguments.of(List.of("--compare", "islands=2,0"), "--islands", "0"));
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

    @Test
    void aRunThatFailsOtherwiseGivesStatusOneAndItsMessage(@TempDir Path dir) {
        Path csv = dir.resolve("missing").resolve("history.csv");
        Cli.Outcome outcome = Cli.run("--generations", "2", "--quiet", "--csv", csv.toString());
        assertEquals(1, outcome.status(), outcome::toString);
        List<String> lines = outcome.errLines();
        assertEquals(1, lines.size(), outcome::toString);
        assertTrue(lines.get(0).contains(csv.toString()), lines.get(0));
        assertFalse(outcome.err().contains("\tat "), "no stack trace");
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
        assertEquals(15, rows.get(0).split(",").length, "ten island columns");
        assertTrue(rows.get(1).startsWith("1,500,"), rows.get(1));
        String design = outcome.outLines().get(2);
        assertEquals(10, design.split(",").length, "ten variables: " + design);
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
