package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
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

/** What the settings do to a run: the default search, and the stop rules. */
class SearchTest {

    @Test
    void theFiveDimensionalSphereComesWithinOneThousandthOfZeroWithTheDefaults(@TempDir Path dir) throws Exception {
        Path csv = dir.resolve("history.csv");
        Cli.Outcome outcome = Cli.run("--function", "sphere", "--dimensions", "5", "--quiet", "--csv", csv.toString());
        assertEquals(0, outcome.status(), outcome::toString);
        List<String> rows = Files.readAllLines(csv);
        assertEquals(201, rows.size(), "a header and the 200 default generations");
        double best = Double.parseDouble(rows.get(200).split(",")[4]);
        assertTrue(best >= 0 && best < 1e-3, "best " + best);
    }

    static Stream<Arguments> stopRules() {
        return Stream.of(
                Arguments.of(List.of("--target", "20"), "target reached"),
                Arguments.of(List.of("--stall", "3", "--stall-tolerance", "1e9"), "stalled"),
                Arguments.of(List.of("--max-evaluations", "1000"), "evaluation limit"));
    }

    /** Each stop rule ends a 200-generation run early, and the result says which one did. */
    @ParameterizedTest
    @MethodSource("stopRules")
    void aStopRuleEndsTheRunEarly(List<String> rule, String reason) {
        List<String> args = new java.util.ArrayList<>(List.of("--islands", "4", "--population", "25", "--quiet"));
        args.addAll(rule);
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        String first = outcome.outLines().get(0);
        assertTrue(first.startsWith(reason + ": "), first);
        int generations = Integer.parseInt(first.substring(reason.length() + 2).split(" ")[0]);
        assertTrue(generations < 200, first);
        if (reason.equals("evaluation limit")) assertEquals(10, generations, first);
        if (reason.equals("stalled")) assertEquals(4, generations, first);
    }
}
