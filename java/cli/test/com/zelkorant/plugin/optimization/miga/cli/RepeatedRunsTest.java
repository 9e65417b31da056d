package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** --runs and --compare: the per-seed results and the tables of their spread. */
class RepeatedRunsTest {
    private static final List<String> SMALL = List.of("--generations", "15", "--islands", "4", "--population", "10",
            "--quiet");

    private static Cli.Outcome run(String... extra) {
        Cli.Outcome outcome = Cli.run(Cli.with(SMALL, List.of(extra)).toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        return outcome;
    }


    @Test
    void fiveRunsPrintFiveResultsAndTheQuartilesOfThoseFive() {
        Cli.Outcome outcome = run("--runs", "5", "--seed", "11", "--target", "60");
        List<String> lines = outcome.outLines();
        assertTrue(lines.get(0).trim().startsWith("seed"), "the table comes first with --quiet: " + lines.get(0));
        String[] best = new String[5];
        List<Double> toTarget = new ArrayList<>();
        for (int r = 0; r < 5; r++) {
            String[] row = lines.get(1 + r).trim().split("\\s+");
            assertEquals(Integer.toString(11 + r), row[0], "seeds 11 to 15 in order");
            best[r] = row[1];
            // the target stops a run at the end of the generation that reached it
            if (Double.parseDouble(row[1]) <= 60) toTarget.add(Double.parseDouble(row[3]));
        }
        int reached = toTarget.size();
        assertTrue(reached > 0 && reached < 5, "the target splits the runs, so the count means something: " + reached);
        assertTrue(lines.get(6).trim().startsWith("runs"), lines.get(6));
        String[] summary = lines.get(7).trim().split("\\s+");
        String[] sorted = best.clone();
        Arrays.sort(sorted, (a, b) -> Double.compare(Double.parseDouble(a), Double.parseDouble(b)));
        // Of five sorted values the quartiles are the second, third and fourth exactly.
        assertEquals(List.of("5", sorted[2], sorted[1], sorted[3], sorted[0], sorted[4], reached + "", "of", "5",
                Numbers.compact(median(toTarget))), List.of(summary));
        assertTrue(lines.get(8).startsWith("median best value " + Numbers.compact(Double.parseDouble(sorted[2]))),
                lines.get(8));
        assertEquals(9, lines.size(), outcome::toString);
    }

    @Test
    void aComparisonRowEqualsTheRunsOfThatValueAlone() {
        List<String> compared = run("--runs", "3", "--compare", "population=10,16").outLines();
        assertTrue(compared.get(0).startsWith("population"), compared.get(0));
        for (int i = 0; i < 2; i++) {
            String value = new String[] {"10", "16"}[i];
            String row = compared.get(1 + i);
            assertTrue(row.startsWith(value + " "), row);
            List<String> alone = run("--runs", "3", "--population", value).outLines();
            String aloneRow = alone.get(5);
            assertEquals(aloneRow.trim().split("\\s+", 2)[1], row.trim().split("\\s+", 2)[1],
                    "population " + value + " compared and alone");
        }
        assertTrue(compared.get(3).startsWith("lowest median best value, with population="), compared.get(3));
    }

    /**
     * With a target, each value's row gives the median evaluations to reach it over the runs that
     * did, as the runs of that value alone show them, and the value that most runs reached, then
     * the fastest, is named.
     */
    @Test
    void withATargetTheComparisonRanksByTheEvaluationsToReachIt() {
        List<String> compared = run("--runs", "3", "--compare", "population=10,30", "--target", "50").outLines();
        int[] reached = new int[2];
        double[] evaluations = new double[2];
        for (int i = 0; i < 2; i++) {
            String value = new String[] {"10", "30"}[i];
            List<Double> toTarget = new ArrayList<>();
            for (String row : run("--runs", "3", "--target", "50", "--population", value).outLines().subList(1, 4)) {
                String[] cells = row.trim().split("\\s+");
                if (Double.parseDouble(cells[1]) <= 50) toTarget.add(Double.parseDouble(cells[3]));
            }
            reached[i] = toTarget.size();
            evaluations[i] = median(toTarget);
            String[] row = compared.get(1 + i).trim().split("\\s+");
            assertEquals(List.of(value, reached[i] + " of 3", Numbers.compact(evaluations[i])),
                    List.of(row[0], row[6] + " " + row[7] + " " + row[8], row[9]));
        }
        assertTrue(reached[0] > 0 && reached[0] < reached[1] && evaluations[0] < evaluations[1],
                "the fewer runs of population=10 are the faster ones, so the order of the rules shows");
        assertEquals("fastest to the target 50, with population=30: a median of " + Numbers.compact(evaluations[1])
                + " evaluations, reached by 3 of 3 runs", compared.get(3));
    }

    private static double median(List<Double> values) {
        List<Double> sorted = values.stream().sorted().toList();
        int n = sorted.size();
        return n % 2 == 1 ? sorted.get(n / 2) : (sorted.get(n / 2 - 1) + sorted.get(n / 2)) / 2;
    }

    /** Runs at once give the table and the files of runs one after another. */
    @Test
    void jobsGiveTheSameTablesAndFilesAsOneAtATime(@TempDir Path dir) throws Exception {
        List<String> outputs = new ArrayList<>();
        for (String jobs : List.of("1", "3")) {
            Path csv = dir.resolve(jobs + ".csv");
            Path json = dir.resolve(jobs + ".json");
            Cli.Outcome outcome = run("--runs", "3", "--compare", "mutation=0.01,0.05", "--jobs", jobs, "--target", "40",
                    "--csv", csv.toString(), "--json", json.toString());
            String rows = Files.readString(csv).replaceAll("(?m)^((?:[^,]*,){4})[0-9.]+,", "$1");
            String report = Files.readString(json).replaceAll("\"(elapsedSeconds|jobs)\": [0-9.E-]+", "");
            outputs.add(outcome.out() + rows + report);
        }
        assertEquals(outputs.get(0), outputs.get(1));
        assertTrue(outputs.get(0).contains("0.05,3,15,600,"), "the last run's last generation in the history");
    }

    /** Every title of the tables ends where its column's values end. */
    @Test
    void theTablesTitlesStandOverTheirColumns() {
        Cli.Outcome outcome = run("--runs", "3", "--compare", "migration-interval=3,10", "--target", "60");
        List<String> lines = outcome.outLines();
        String header = lines.get(0);
        assertTrue(header.startsWith("migration-interval  "), header);
        for (String row : lines.subList(1, 3)) {
            List<Integer> ends = new ArrayList<>();
            java.util.regex.Matcher token = java.util.regex.Pattern.compile("\\S+").matcher(row);
            while (token.find()) ends.add(token.end());
            for (String title : List.of("median", "lower quartile", "upper quartile", "min", "max",
                    "median evaluations to target")) {
                int end = header.indexOf(title) + title.length();
                assertTrue(ends.contains(end), title + " ends at " + end + "\n" + header + "\n" + row);
            }
        }
    }
}
