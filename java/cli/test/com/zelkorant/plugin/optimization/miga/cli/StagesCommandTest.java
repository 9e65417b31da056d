package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** --stages: the run in stages, as the progress, the summary, the CSV, the JSON and the plot show it. */
class StagesCommandTest {
    private static final List<String> SMALL = List.of("--function", "griewank", "--dimensions", "4", "--islands", "3",
            "--population", "10", "--generations", "20", "--progress", "lines", "--progress-every", "5");

    private static Cli.Outcome run(Path dir, String... extra) {
        List<String> args = new java.util.ArrayList<>(SMALL);
        args.addAll(List.of(extra));
        args.addAll(List.of("--csv", dir.resolve("h.csv").toString(), "--json", dir.resolve("r.json").toString()));
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        return outcome;
    }

    @Test
    void aStagedRunShowsItsStagesEverywhere(@TempDir Path dir) throws Exception {
        Cli.Outcome outcome = run(dir, "--stages", "50,25,25");
        List<String> progress = outcome.outLines().stream().filter(l -> l.startsWith("generation ")).toList();
        assertEquals(List.of("1/3", "1/3", "2/3", "3/3"),
                progress.stream().map(l -> l.replaceAll(".*stage (\\S+).*", "$1")).toList(), outcome::toString);
        assertTrue(outcome.out().matches("(?s).*completed: 20 generations in 3 stages \\(best found in stage [123]\\), "
                + "600 evaluations, [0-9.]+ s\n.*"), outcome::toString);
        List<String> rows = Files.readAllLines(dir.resolve("h.csv"));
        StringBuilder stages = new StringBuilder();
        for (String row : rows.subList(1, rows.size())) stages.append(row.split(",")[5]);
        assertEquals("1".repeat(10) + "2".repeat(5) + "3".repeat(5), stages.toString());
        String json = Files.readString(dir.resolve("r.json"));
        assertTrue(json.contains("\"stageGenerations\": [10, 5, 5]"), json);
        assertTrue(json.contains("\"stage\": 3, \"firstGeneration\": 16, \"generations\": 5"), json);
    }

    @Test
    void oneStageIsTheRunAsItWasAndTheDefaultKeepsAShortRunInOne(@TempDir Path dir) throws Exception {
        Cli.Outcome single = run(dir, "--stages", "100");
        List<String> singleCsv = Files.readAllLines(dir.resolve("h.csv"));
        Cli.Outcome byDefault = run(dir);
        assertFalse(single.out().contains("stage"), single::toString);
        assertEquals(untimed(singleCsv), untimed(Files.readAllLines(dir.resolve("h.csv"))));
        assertEquals(single.outLines().get(single.outLines().size() - 1),
                byDefault.outLines().get(byDefault.outLines().size() - 1));
    }

    @Test
    void stagesCompareAndThePlotMarksWhereEachStageBegins(@TempDir Path dir) throws Exception {
        Path plot = dir.resolve("p.svg");
        Cli.Outcome outcome = Cli.run("--function", "griewank", "--dimensions", "4", "--islands", "3", "--population",
                "10", "--generations", "20", "--runs", "2", "--compare", "stages=100;50,25,25", "--quiet",
                "--plot", plot.toString());
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.out().contains("\n100  ") && outcome.out().contains("\n50,25,25  "), outcome::toString);
        String svg = Files.readString(plot);
        assertTrue(svg.contains(">stage 2<") && svg.contains(">stage 3<"), "the stages' lines are labelled");
        assertEquals(0, svg.split(">stage 4<", -1).length - 1);

        Cli.Outcome single = Cli.run("--function", "griewank", "--generations", "20", "--stages", "100", "--quiet",
                "--plot", plot.toString());
        assertEquals(0, single.status(), single::toString);
        assertFalse(Files.readString(plot).contains(">stage "), "one stage, no line");
    }

    private static List<String> untimed(List<String> rows) {
        return rows.stream().map(l -> l.replaceFirst("^([^,]*,[^,]*),[^,]*", "$1")).toList();
    }
}
