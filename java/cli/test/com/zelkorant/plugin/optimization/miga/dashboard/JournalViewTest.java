package com.zelkorant.plugin.optimization.miga.dashboard;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopReason;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import com.zelkorant.plugin.optimization.miga.ZoomSchedule;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** What the dashboard reads of a real journal: the curves, the best designs, the states, a stop request. */
class JournalViewTest {
    @TempDir
    Path dir;

    private static final Problem PROBLEM = Problem.of(3, -2.0, 2.0, 10);

    private static double sphere(double[] x) {
        double sum = 0;
        for (double v : x) sum += (v - 0.5) * (v - 0.5);
        return sum;
    }

    private Optimizer.Builder run(boolean minimize, long seed, Path journal) {
        Optimizer.Builder builder = minimize ? Optimizer.minimizing(PROBLEM, JournalViewTest::sphere)
                : Optimizer.maximizing(PROBLEM, x -> -sphere(x));
        return builder.islands(3).populationSize(8).generations(12).seed(seed).journal(journal, "test");
    }

    @SuppressWarnings("unchecked")
    private static List<Object[]> generations(Map<String, Object> page) {
        return (List<Object[]>) page.get("generations");
    }

    private static double number(Object value) {
        return value == null ? Double.NaN : (Double) value;
    }

    @Test
    void theCurvesAndBestDesignsAgreeWithTheRunsOwnHistoryForEitherGoal() throws Exception {
        Path journal = dir.resolve("runs.db");
        List<List<Generation>> histories = new ArrayList<>();
        List<Result> results = new ArrayList<>();
        List<List<Double>> expectedBest = new ArrayList<>();
        JournalView[] view = new JournalView[1];
        for (boolean minimize : new boolean[] {true, false}) {
            List<Generation> history = new ArrayList<>();
            Map<List<Double>, Double> evaluated = new java.util.concurrent.ConcurrentHashMap<>();
            Optimizer.Builder builder = (minimize ? Optimizer.minimizing(PROBLEM, x -> {
                evaluated.put(java.util.Arrays.stream(x).boxed().toList(), sphere(x));
                return sphere(x);
            }) : Optimizer.maximizing(PROBLEM, x -> {
                evaluated.put(java.util.Arrays.stream(x).boxed().toList(), -sphere(x));
                return -sphere(x);
            })).islands(3).populationSize(8).generations(12).seed(7).journal(journal, "test");
            // Read while the run goes, so that the page's series is made in three steps: 1-4, 5-8, 9-12.
            long id = minimize ? 1 : 2;
            results.add(builder.listener(history::add).listener(g -> {
                if (g.number() % 4 != 0 || g.number() == 12) return;
                try {
                    if (view[0] == null) view[0] = JournalView.open(journal);
                    // Generations are answered from the one after since; the writer may not have committed the last.
                    List<Object[]> rows = generations(view[0].run(id, g.number() - 4, false));
                    assertTrue(rows.isEmpty() || rows.get(0)[0].equals(g.number() - 3), () -> "from " + rows.get(0)[0]);
                } catch (java.sql.SQLException e) {
                    throw new IllegalStateException(e);
                }
            }).build().run());
            histories.add(history);
            // The ten best distinct designs, by every design the objective saw.
            expectedBest.add(evaluated.values().stream().sorted(minimize ? java.util.Comparator.<Double>naturalOrder()
                    : java.util.Comparator.<Double>reverseOrder()).limit(RunSeries.TOP).toList());
        }
        try (JournalView shown = view[0]) {
            for (int r = 0; r < 2; r++) {
                Map<String, Object> page = shown.run(r + 1, 0, true);
                List<Object[]> rows = generations(page);
                List<Generation> history = histories.get(r);
                assertEquals(history.size(), rows.size());
                for (int g = 0; g < rows.size(); g++) {
                    Object[] row = rows.get(g);
                    Generation expected = history.get(g);
                    assertEquals(g + 1, row[0]);
                    assertEquals(expected.batchBest(), number(row[1]), "batch best of generation " + (g + 1));
                    assertEquals(expected.bestSoFar(), number(row[2]), "best so far of generation " + (g + 1));
                    Object[] islands = (Object[]) row[3];
                    double[] islandBests = new double[islands.length];
                    for (int k = 0; k < islands.length; k++) islandBests[k] = number(islands[k]);
                    assertArrayEquals(expected.islandBests(), islandBests, "island bests of generation " + (g + 1));
                }
                // Ten distinct designs, best first, the first of them the run's best.
                @SuppressWarnings("unchecked")
                List<Map<String, Object>> best = (List<Map<String, Object>>) page.get("best");
                assertEquals(expectedBest.get(r), best.stream().map(d -> number(d.get("value"))).toList());
                assertEquals(results.get(r).bestValue(), number(best.get(0).get("value")));
                Object[] design = (Object[]) best.get(0).get("variables");
                for (int v = 0; v < design.length; v++)
                    assertEquals(results.get(r).bestDesign()[v], number(design[v]));
                Set<List<Object>> distinct = new HashSet<>();
                for (int i = 0; i < best.size(); i++) {
                    assertTrue(distinct.add(List.of((Object[]) best.get(i).get("variables"))), "design " + i + " repeats");
                    if (i > 0) {
                        double previous = number(best.get(i - 1).get("value"));
                        double value = number(best.get(i).get("value"));
                        assertTrue(r == 0 ? previous <= value : previous >= value, "order at " + i);
                    }
                }
                // A later poll gets only what is new.
                Map<String, Object> later = shown.run(r + 1, 9, false);
                assertEquals(9, later.get("from"));
                assertEquals(List.of(10, 11, 12), generations(later).stream().map(row -> row[0]).toList());
                assertFalse(later.containsKey("settings"));
            }
        }
    }

    @Test
    void stageBoundariesAreWhereTheRunsOwnStagesBegin() throws Exception {
        Path journal = dir.resolve("runs.db");
        List<Generation> history = new ArrayList<>();
        run(true, 1, journal).generations(20).zooming(ZoomSchedule.of(0.5, 0.25, 0.25)).listener(history::add)
                .build().run();
        run(true, 2, journal).generations(20).zooming(ZoomSchedule.SINGLE).build().run();
        List<List<Integer>> expected = new ArrayList<>();
        for (int g = 1; g < history.size(); g++) {
            if (history.get(g).stage() != history.get(g - 1).stage())
                expected.add(List.of(history.get(g).number(), history.get(g).stage()));
        }
        assertEquals(2, expected.size(), "three stages");
        try (JournalView view = JournalView.open(journal)) {
            for (int r = 1; r <= 2; r++) {
                @SuppressWarnings("unchecked")
                List<int[]> starts = (List<int[]>) view.run(r, 0, true).get("stageStarts");
                assertEquals(r == 1 ? expected : List.of(), starts.stream().map(a -> List.of(a[0], a[1])).toList());
            }
        }
    }

    /**
     * A journal that an earlier version wrote (its designs a table, not a view) reads the same,
     * and stays as it was: the dashboard writes nothing.
     */
    @Test
    void aJournalOfTheFirstSchemaIsReadAndLeftAsItWas() throws Exception {
        Path journal = dir.resolve("old.db");
        Files.copy(Path.of(System.getenv("OZV_SOURCE_DIR"), "java/kit/test/fixtures/old-journal.db"), journal);
        byte[] before = Files.readAllBytes(journal);
        List<Double> expected = new ArrayList<>();
        try (java.sql.Connection c = java.sql.DriverManager.getConnection("jdbc:sqlite:" + journal);
                java.sql.ResultSet rows = c.createStatement().executeQuery(
                        "SELECT min(value) FROM designs WHERE run = 1 GROUP BY generation ORDER BY generation")) {
            while (rows.next()) expected.add(rows.getDouble(1));
        }
        try (JournalView view = JournalView.open(journal)) {
            Map<String, Object> row = view.runs().get(0);
            assertEquals(List.of(3, 6, "abandoned"), List.of(row.get("generation"), row.get("generations"),
                    row.get("state")));
            assertEquals(expected, generations(view.run(1, 0, true)).stream().map(g -> number(g[1])).toList());
        }
        assertArrayEquals(before, Files.readAllBytes(journal));
    }

    @Test
    void manyRunsAreListedAtOnceAndTheirBestsComeFromOnePass() throws Exception {
        Path journal = dir.resolve("runs.db");
        List<Double> expected = new ArrayList<>();
        for (long seed = 1; seed <= 60; seed++) expected.add(run(seed % 2 == 0, seed, journal).generations(2).build()
                .run().bestValue());
        try (JournalView view = JournalView.open(journal)) {
            List<Map<String, Object>> first = view.runs();
            assertEquals(60, first.size());
            assertTrue(first.stream().allMatch(row -> row.get("bestPending").equals(true) && row.get("best") == null));
            List<Map<String, Object>> rows = first;
            for (int i = 0; i < 200 && rows.stream().anyMatch(row -> row.get("bestPending").equals(true)); i++) {
                Thread.sleep(50);
                rows = view.runs();
            }
            assertEquals(expected, rows.stream().map(row -> number(row.get("best"))).toList());
        }
    }

    @Test
    void statesComeFromTheLockTheGenerationsAndTheEndLog() throws Exception {
        Path journal = dir.resolve("runs.db");
        run(true, 1, journal).build().run();                                  // 1: complete
        List<String> keys = new ArrayList<>();
        for (long seed = 2; seed <= 4; seed++) {                              // 2, 3, 4: stopped at 5
            StopSignal stop = new StopSignal();
            Optimizer optimizer = run(true, seed, journal).stopSignal(stop)
                    .listener(g -> { if (g.number() == 5) stop.stop(); }).build();
            keys.add(optimizer.runKey().text());
            assertEquals(StopReason.CANCELLED, optimizer.run().stopReason());
        }
        RunEnds.record(journal, keys.get(1), RunEnds.State.CANCELLED, 5);     // 3: cancelled
        RunEnds.record(journal, keys.get(2), RunEnds.State.FAILED, 4);        // 4: resumed since the line
        try (JournalView view = JournalView.open(journal)) {
            List<String> states = new ArrayList<>();
            List<String> seen = new ArrayList<>();
            // 5: running while a listener of its own looks.
            run(true, 5, journal).listener(g -> {
                if (g.number() == 3) {
                    try {
                        seen.add((String) view.runs().get(4).get("state"));
                    } catch (Exception e) {
                        throw new IllegalStateException(e);
                    }
                }
            }).build().run();
            for (Map<String, Object> row : view.runs()) states.add((String) row.get("state"));
            assertEquals(List.of("complete", "abandoned", "cancelled", "abandoned", "complete"), states);
            assertEquals(List.of("running"), seen);
            assertEquals(List.of(12, 5, 5, 5, 12), view.runs().stream().map(row -> row.get("generation")).toList());
        }
    }

    @Test
    void aStopRequestEndsTheRunAfterTheGenerationUnderWay() throws Exception {
        Path journal = dir.resolve("runs.db");
        StopSignal stop = new StopSignal();
        StopRequest request = new StopRequest(journal, stop);
        List<String> key = new ArrayList<>();
        Optimizer optimizer = run(true, 1, journal).stopSignal(stop).listener(g -> {
            if (g.number() == 4) {
                try (JournalView view = JournalView.open(journal)) {
                    assertTrue(view.stop(1), "the run is in use, so it can be asked to stop");
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }
        }).listener(request).build();
        key.add(optimizer.runKey().text());
        // A request left from an earlier process of the same run is dropped when the run starts.
        Files.writeString(RunFiles.stopRequest(journal, key.get(0)), "old\n");
        request.watch(key.get(0));
        Result result = optimizer.run();
        assertEquals(StopReason.CANCELLED, result.stopReason());
        assertEquals(4, result.generations());
        assertFalse(Files.exists(RunFiles.stopRequest(journal, key.get(0))), "the run deletes the request it saw");
        try (JournalView view = JournalView.open(journal)) {
            assertFalse(view.stop(1), "no process runs it any more");
            assertFalse(Files.exists(RunFiles.stopRequest(journal, key.get(0))));
        }
    }
}
