package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ForkJoinPool;
import java.util.function.DoubleSupplier;
import java.util.function.UnaryOperator;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** A staged run is its stages' library runs, one after another, and composes with the rest of the kit as one run. */
class StagedRunTest {
    /** 40 generations in stages of 20, 10 and 10. */
    private static final ZoomSchedule HALVES = ZoomSchedule.of(0.5, 0.25, 0.25);

    private static Optimizer.Builder staged(Optimizer.Builder builder) {
        return Runs.small(builder).generations(40).zooming(HALVES).seed(3);
    }

    /** A batch objective that keeps every generation's designs and values. */
    static final class Recorder implements BatchObjective {
        final List<double[]> designs = new ArrayList<>();
        final List<double[]> values = new ArrayList<>();

        @Override
        public double[] evaluate(Designs batch) {
            double[] all = new double[batch.count() * batch.variableCount()];
            double[] v = new double[batch.count()];
            for (int i = 0; i < batch.count(); i++) {
                double[] x = batch.copy(i);
                System.arraycopy(x, 0, all, i * x.length, x.length);
                v[i] = Runs.shiftedSphere(x);
            }
            designs.add(all);
            values.add(v);
            return v;
        }
    }

    @ParameterizedTest(name = "drawing from {0}")
    @MethodSource("streams")
    void aStagedRunIsThreeSingleStageRunsOnTheComputedIntervals(String name, boolean supplier) {
        Recorder recorder = new Recorder();
        Optimizer.Builder builder = staged(Optimizer.minimizingBatch(Runs.PROBLEM, recorder));
        if (supplier) builder.random(new SplitMix64(11)::nextDouble);
        Result result = builder.run();
        assertEquals(40, result.generations());
        assertEquals(40 * 80, result.evaluations());
        assertEquals(3, result.stages().size());

        // By hand: each stage a single-stage run of its generations, on the intervals the step
        // computes from the stage before, with the stage's seed (or the one stream, continued).
        DoubleSupplier stream = new SplitMix64(11)::nextDouble;
        double[] lower = Runs.PROBLEM.lowerBounds();
        double[] upper = Runs.PROBLEM.upperBounds();
        int[] bits = Runs.PROBLEM.bits();
        List<Generation> history = new ArrayList<>();
        double[] best = null;
        double bestValue = Double.NaN;
        int bestStage = 0;
        int[] generations = {20, 10, 10};
        for (int stage = 1; stage <= 3; stage++) {
            Stage planned = result.stages().get(stage - 1);
            assertArrayEquals(lower, planned.lowerBounds(), "stage " + stage);
            assertArrayEquals(upper, planned.upperBounds(), "stage " + stage);
            assertEquals(history.size() + 1, planned.firstGeneration());
            Recorder hand = new Recorder();
            Optimizer.Builder one = Runs.small(Optimizer.minimizingBatch(Problem.of(lower, upper, bits), hand))
                    .generations(generations[stage - 1]).singleStage().seed(ZoomSchedule.stageSeed(3, stage));
            if (supplier) one.random(stream);
            Result r = one.run();
            history.addAll(r.history());
            if (best == null || r.bestValue() < bestValue) {
                best = r.bestDesign();
                bestValue = r.bestValue();
                bestStage = stage;
            }
            int last = hand.values.size() - 1;
            ZoomStep.Bounds next = ZoomStep.next(Runs.PROBLEM.lowerBounds(), Runs.PROBLEM.upperBounds(), bits, lower,
                    upper, hand.designs.get(last), hand.values.get(last), Goal.MINIMIZE, best);
            lower = next.lower();
            upper = next.upper();
        }
        for (int g = 0; g < 40; g++) {
            assertArrayEquals(history.get(g).islandBests(), result.history().get(g).islandBests(), "generation " + (g + 1));
            assertEquals(g + 1, result.history().get(g).number());
            assertEquals(g < 20 ? 1 : g < 30 ? 2 : 3, result.history().get(g).stage());
            assertEquals(80L * (g + 1), result.history().get(g).evaluations());
        }
        assertArrayEquals(best, result.bestDesign());
        assertEquals(bestValue, result.bestValue());
        assertEquals(bestStage, result.bestStage());
        assertTrue(bestStage > 1, "a later stage finds a better design: stage " + bestStage);
    }

    @Test
    void anExtendingFirstStageIsTheSingleStageRunStoppedWhereTheBestStopsFallingFast() {
        Recorder recorder = new Recorder();
        Result result = staged(Optimizer.minimizingBatch(Runs.PROBLEM, recorder)).zooming(ZoomSchedule.DEFAULT).run();
        // By hand: stage 1 asks for its longest, 36 of 40, and stops from generation 28 on
        // once the best is no longer falling fast; stage 2 takes the rest.
        Recorder hand = new Recorder();
        Result first = Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, hand)).generations(36).singleStage().seed(3)
                .limit((history, batchSize, goal) -> history.size() >= 28
                        && !StageExtension.stillFalling(history, 40, goal)).run();
        int ran = first.generations();
        assertTrue(ran > 28 && ran < 36, "this seed's first stage goes on past its 28 generations: " + ran);
        int last = hand.values.size() - 1;
        ZoomStep.Bounds next = ZoomStep.next(Runs.PROBLEM.lowerBounds(), Runs.PROBLEM.upperBounds(), Runs.PROBLEM.bits(),
                Runs.PROBLEM.lowerBounds(), Runs.PROBLEM.upperBounds(), hand.designs.get(last), hand.values.get(last),
                Goal.MINIMIZE, first.bestDesign());
        Result second = Runs.small(Optimizer.minimizing(Problem.of(next.lower(), next.upper(), Runs.PROBLEM.bits()),
                Runs::shiftedSphere)).generations(40 - ran).singleStage().seed(ZoomSchedule.stageSeed(3, 2)).run();
        List<Generation> history = new ArrayList<>(first.history());
        history.addAll(second.history());
        assertEquals(40, result.generations());
        for (int g = 0; g < 40; g++)
            assertArrayEquals(history.get(g).islandBests(), result.history().get(g).islandBests(), "generation " + (g + 1));
        assertEquals(List.of(ran, 40 - ran), result.stages().stream().map(Stage::generations).toList());
        assertEquals(ran + 1, result.stages().get(1).firstGeneration());
        assertArrayEquals(next.lower(), result.stages().get(1).lowerBounds());
        assertEquals(Math.min(first.bestValue(), second.bestValue()), result.bestValue());
    }

    static Stream<Arguments> streams() {
        return Stream.of(Arguments.of("each stage's seed", false), Arguments.of("the caller's supplier", true));
    }

    @Test
    void oneStageIsTheLibrarysRunAndTheDefaultKeepsShortRunsInOne() {
        Result single = Runs.small(Runs::shiftedSphere).singleStage().run();
        assertEquals(Runs.fingerprint(single), Runs.fingerprint(Runs.small(Runs::shiftedSphere).run()));
        assertEquals(1, single.stages().size());
        assertArrayEquals(Runs.PROBLEM.lowerBounds(), single.stages().get(0).lowerBounds());
        Optimizer longer = Runs.small(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere))
                .generations(Optimizer.STAGED_MINIMUM_GENERATIONS).build();
        assertEquals(2, longer.stagePlan().size());
        // A single-stage run's journal key is the one it always had; a staged run's names its schedule.
        String singleKey = Runs.small(Runs::shiftedSphere).singleStage().build().runKey().text();
        assertEquals(singleKey, Runs.small(Runs::shiftedSphere).build().runKey().text());
        assertFalse(singleKey.contains("stages"), singleKey);
        assertTrue(staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere)).build().runKey().text()
                .contains(", stages=0.5/0.25/0.25;"));
        assertTrue(longer.runKey().text().contains(", stages=0.72/0.28 extending stage 1;"), longer.runKey().text());
    }

    /** Settings that must not change a staged run's designs or values. */
    static Stream<Arguments> equivalentSettings() {
        return Stream.<Arguments>of(
                Arguments.of("a cache", (UnaryOperator<Optimizer.Builder>) Optimizer.Builder::cacheEvaluations),
                Arguments.of("4 threads of its own", (UnaryOperator<Optimizer.Builder>) b -> b.parallelism(4)),
                Arguments.of("an executor", (UnaryOperator<Optimizer.Builder>) b -> b.executor(new ForkJoinPool(3))),
                Arguments.of("the common pool", (UnaryOperator<Optimizer.Builder>) Optimizer.Builder::parallel));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("equivalentSettings")
    void aStagedRunIsTheSameWith(String name, UnaryOperator<Optimizer.Builder> setting) {
        Result plain = staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere)).run();
        Result other = setting.apply(staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere))).run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(other));
        assertEquals(plain.stages(), other.stages());
        if (name.equals("a cache")) assertTrue(other.objectiveCalls() < other.evaluations(), "the cache spared calls");
        Result batch = staged(Optimizer.minimizingBatch(Runs.PROBLEM, new Recorder())).run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(batch), "a batch objective");
    }

    /** Stop rules and the stop signal apply to the run as a whole; these fire in stage 2, or as stage 1 ends. */
    static Stream<Arguments> stopsInStageTwo() {
        StopSignal signal = new StopSignal();
        return Stream.of(
                Arguments.of((UnaryOperator<Optimizer.Builder>) b -> b.limit(Limits.byEvaluations(25 * 80)),
                        StopReason.EVALUATION_LIMIT, 25),
                Arguments.of((UnaryOperator<Optimizer.Builder>) b -> b.limit(Limits.byEvaluations(20 * 80 + 79)),
                        StopReason.EVALUATION_LIMIT, 20),
                Arguments.of((UnaryOperator<Optimizer.Builder>) b -> b.limit(new StopRule() {
                    @Override
                    public boolean holds(List<Generation> history, int batchSize, Goal goal) {
                        return history.get(history.size() - 1).stage() == 2;
                    }
                }), StopReason.RULE, 21),
                Arguments.of((UnaryOperator<Optimizer.Builder>) b -> {
                    signal.reset();
                    return b.stopSignal(signal).listener(g -> {
                        if (g.number() == 27) signal.stop();
                    });
                }, StopReason.CANCELLED, 27));
    }

    @ParameterizedTest
    @MethodSource("stopsInStageTwo")
    void aStopInAStageEndsTheWholeRun(UnaryOperator<Optimizer.Builder> stop, StopReason reason, int generations) {
        Result full = staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere)).run();
        Result stopped = stop.apply(staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere))).run();
        assertEquals(reason, stopped.stopReason());
        assertEquals(generations, stopped.generations());
        assertEquals(generations > 20 ? 2 : 1, stopped.stages().size(), "no stage began after the stop");
        assertEquals(full.history().subList(0, generations).toString().replaceAll("elapsed=[^,]*", ""),
                stopped.history().toString().replaceAll("elapsed=[^,]*", ""));
    }

    @Test
    void aJournalMadeBeforeStagesResumesItsSingleStageRunAndTakesAStagedOne(@TempDir Path dir) throws Exception {
        Path file = dir.resolve("old.db");
        Optimizer.Builder single = Runs.small(Runs::shiftedSphere).generations(Optimizer.STAGED_MINIMUM_GENERATIONS)
                .singleStage();
        Result reference = single.run();
        // A single-stage run stopped after 30 generations, in a file without the stages table.
        Runs.small(Runs::shiftedSphere).generations(Optimizer.STAGED_MINIMUM_GENERATIONS).singleStage().journal(file)
                .limit(Limits.byEvaluations(30 * 80)).run();
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + file)) {
            c.createStatement().execute("DROP TABLE stages");
        }
        Result resumed = Runs.small(Runs::shiftedSphere).generations(Optimizer.STAGED_MINIMUM_GENERATIONS).singleStage()
                .journal(file).run();
        assertEquals(Runs.fingerprint(reference), Runs.fingerprint(resumed));
        assertEquals(30, resumed.journalGenerations());
        // The default of the same settings runs in stages: another run of the file. The table is back since the
        // resumed run began its stage.
        Result staged = Runs.small(Runs::shiftedSphere).generations(Optimizer.STAGED_MINIMUM_GENERATIONS).journal(file).run();
        assertEquals(0, staged.journalGenerations());
        assertEquals(2, staged.stages().size());
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + file);
                ResultSet rows = c.createStatement().executeQuery(
                        "SELECT run, stage, first_generation, generations FROM stages ORDER BY run, stage")) {
            List<String> stages = new ArrayList<>();
            while (rows.next()) stages.add(rows.getInt(1) + ":" + rows.getInt(2) + ":" + rows.getInt(3) + ":" + rows.getInt(4));
            int first = staged.stages().get(0).generations();
            assertEquals(List.of("1:1:1:70", "2:1:1:" + first, "2:2:" + (first + 1) + ":" + (70 - first)), stages);
        }
    }

    @Test
    void aStagedJournalRecordsItsStagesAndACompleteRunReplaysWithoutEvaluating(@TempDir Path dir) throws Exception {
        Path file = dir.resolve("staged.db");
        Result first = staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere)).journal(file).run();
        Result again = staged(Optimizer.minimizing(Runs.PROBLEM, x -> {
            throw new AssertionError("evaluated again");
        })).journal(file).run();
        assertEquals(Runs.fingerprint(first), Runs.fingerprint(again));
        assertEquals(0, again.objectiveCalls());
        assertEquals(40, again.journalGenerations());
        // The single-stage run of the same settings is another run of the file.
        Result single = staged(Optimizer.minimizing(Runs.PROBLEM, Runs::shiftedSphere)).singleStage().journal(file).run();
        assertNotEquals(Runs.fingerprint(first), Runs.fingerprint(single));
        assertEquals(40 * 80, single.objectiveCalls());
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + file);
                ResultSet rows = c.createStatement().executeQuery(
                        "SELECT run, stage, first_generation, generations FROM stages ORDER BY run, stage")) {
            List<String> stages = new ArrayList<>();
            while (rows.next()) stages.add(rows.getInt(1) + ":" + rows.getInt(2) + ":" + rows.getInt(3) + ":" + rows.getInt(4));
            assertEquals(List.of("1:1:1:20", "1:2:21:10", "1:3:31:10", "2:1:1:40"), stages);
        }
    }
}
