package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The --csv history: its columns, its consistency, and its reproducibility. */
class HistoryCsvTest {
    private static final String[] RUN = {"--generations", "25", "--islands", "4", "--population", "10", "--quiet"};

    private static List<String> history(Path file, String... extra) throws Exception {
        List<String> args = new ArrayList<>(List.of(RUN));
        args.addAll(List.of(extra));
        args.addAll(List.of("--csv", file.toString()));
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        return Files.readAllLines(file);
    }

    @Test
    void oneRowPerGenerationWithTheIslandColumnsAndABestSoFarThatNeverWorsens(@TempDir Path dir) throws Exception {
        List<String> rows = history(dir.resolve("h.csv"));
        assertEquals("generation,evaluations,elapsed_seconds,batch_best,best_so_far,stage,island_1,island_2,island_3,"
                + "island_4", rows.get(0));
        assertEquals(26, rows.size());
        double bestSoFar = Double.POSITIVE_INFINITY;
        double previousElapsed = 0;
        for (int g = 1; g <= 25; g++) {
            String[] cells = rows.get(g).split(",", -1);
            assertEquals(10, cells.length, rows.get(g));
            assertEquals("1", cells[5], "a run of 25 generations is one stage");
            assertEquals(g, Integer.parseInt(cells[0]));
            assertEquals(40L * g, Long.parseLong(cells[1]));
            double elapsed = Double.parseDouble(cells[2]);
            assertTrue(elapsed >= previousElapsed, "elapsed time runs forward");
            previousElapsed = elapsed;
            double batchBest = Double.parseDouble(cells[3]);
            double islandMin = Double.POSITIVE_INFINITY;
            for (int i = 6; i < 10; i++) islandMin = Math.min(islandMin, Double.parseDouble(cells[i]));
            assertEquals(islandMin, batchBest, "the batch best is the best island's best");
            double now = Double.parseDouble(cells[4]);
            assertTrue(now <= bestSoFar, "best so far got worse in generation " + g);
            bestSoFar = Math.min(bestSoFar, batchBest);
            assertEquals(bestSoFar, now, "best so far is the least batch best up to generation " + g);
        }
    }

    @Test
    void theSameCommandGivesTheSameHistoryApartFromTheTimes(@TempDir Path dir) throws Exception {
        List<String> first = withoutTimes(history(dir.resolve("a.csv")));
        assertEquals(first, withoutTimes(history(dir.resolve("b.csv"))));
        assertEquals(first, withoutTimes(history(dir.resolve("c.csv"), "--threads", "3")),
                "parallel evaluation gives the same history");
        assertEquals(first, withoutTimes(history(dir.resolve("e.csv"), "--island-threads", "1")),
                "the islands on the calling thread alone give the same history");
        assertNotEquals(first, withoutTimes(history(dir.resolve("d.csv"), "--seed", "2")), "the seed matters");
    }

    @Test
    void severalRunsGoSeedBySeedUnderTheComparedValue(@TempDir Path dir) throws Exception {
        List<String> rows = history(dir.resolve("h.csv"), "--runs", "2", "--compare", "islands=2,3");
        assertEquals("islands,seed,generation,evaluations,elapsed_seconds,batch_best,best_so_far,stage,island_1,island_2,"
                + "island_3", rows.get(0));
        assertEquals(1 + 4 * 25, rows.size());
        assertTrue(rows.get(1).startsWith("2,1,1,20,"), rows.get(1));
        assertTrue(rows.get(1).endsWith(","), "no third island in a run of two: " + rows.get(1));
        assertTrue(rows.get(26).startsWith("2,2,1,"), rows.get(26));
        assertTrue(rows.get(51).startsWith("3,1,1,30,"), rows.get(51));
    }

    private static List<String> withoutTimes(List<String> rows) {
        List<String> kept = new ArrayList<>();
        for (String row : rows) {
            String[] cells = row.split(",", -1);
            cells[2] = "";
            kept.add(String.join(",", cells));
        }
        return kept;
    }
}
