package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.Test;

/** What the listener and the result report, recomputed from every design and value the objective saw. */
class ProgressTest {
    /** A batch objective that keeps a copy of every design and value it returns. */
    private static final class Recorder implements BatchObjective {
        final List<double[][]> designs = new ArrayList<>();
        final List<double[]> values = new ArrayList<>();
        final DesignObjective function;

        Recorder(DesignObjective function) {
            this.function = function;
        }

        @Override
        public double[] evaluate(Designs batch) {
            double[][] copies = new double[batch.count()][];
            double[] result = new double[batch.count()];
            for (int i = 0; i < copies.length; i++) {
                copies[i] = batch.copy(i);
                assertEquals(i / batch.populationSize(), batch.islandOf(i));
                for (int v = 0; v < batch.variableCount(); v++) assertEquals(copies[i][v], batch.get(i, v));
                result[i] = function.evaluate(copies[i]);
            }
            designs.add(copies);
            values.add(result.clone());
            return result;
        }
    }

    @Test
    void theListenerSeesEveryGenerationOnceInOrderWithFiguresThatMatchTheResult() {
        Recorder recorder = new Recorder(Runs::shiftedSphere);
        List<Generation> seen = new ArrayList<>();
        Result result = Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, recorder)).seed(2).listener(seen::add).run();

        assertEquals(15, seen.size());
        assertEquals(result.history(), seen);
        double best = Double.POSITIVE_INFINITY;
        double[] bestDesign = null;
        for (int g = 0; g < seen.size(); g++) {
            Generation generation = seen.get(g);
            double[] values = recorder.values.get(g);
            assertEquals(g + 1, generation.number());
            assertEquals(80L * (g + 1), generation.evaluations());
            double batchBest = Double.POSITIVE_INFINITY;
            double[] islandBests = {Double.POSITIVE_INFINITY, Double.POSITIVE_INFINITY, Double.POSITIVE_INFINITY,
                    Double.POSITIVE_INFINITY};
            for (int i = 0; i < values.length; i++) {
                batchBest = Math.min(batchBest, values[i]);
                islandBests[i / 20] = Math.min(islandBests[i / 20], values[i]);
                if (values[i] < best) {
                    best = values[i];
                    bestDesign = recorder.designs.get(g)[i];
                }
            }
            assertEquals(batchBest, generation.batchBest());
            assertArrayEquals(islandBests, generation.islandBests());
            assertEquals(best, generation.bestSoFar());
            assertArrayEquals(bestDesign, generation.bestDesign());
            if (g > 0) assertTrue(generation.elapsed().compareTo(seen.get(g - 1).elapsed()) >= 0);
        }
        assertEquals(best, result.bestValue());
        assertArrayEquals(bestDesign, result.bestDesign());
        assertEquals(15, result.generations());
        assertEquals(1200, result.evaluations());
        assertFalse(result.stoppedEarly());
        assertTrue(result.elapsed().compareTo(seen.get(14).elapsed()) >= 0);

        // The command line's --csv columns: elapsed seconds, then every value exactly, island by island.
        String[] csv = result.historyCsv().split("\n");
        assertEquals("generation,evaluations,elapsed_seconds,batch_best,best_so_far,stage,island_1,island_2,island_3,"
                + "island_4", csv[0]);
        assertEquals(16, csv.length);
        String[] last = csv[15].split(",", -1);
        Generation fifteenth = seen.get(14);
        assertEquals(List.of("15", "1200"), List.of(last[0], last[1]));
        assertEquals(fifteenth.elapsed().toNanos() / 1e9, Double.parseDouble(last[2]), 1e-6);
        assertEquals(List.of(Double.toString(fifteenth.batchBest()), Double.toString(best)), List.of(last[3], last[4]));
        assertEquals("1", last[5]);
        double[] islandBests = fifteenth.islandBests();
        for (int i = 0; i < 4; i++) assertEquals(islandBests[i], Double.parseDouble(last[6 + i]));
    }

    @Test
    void amongEqualValuesTheFirstEvaluatedDesignStaysBest() {
        Recorder recorder = new Recorder(x -> 1.0);
        Result result = Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, recorder)).seed(9).run();
        assertArrayEquals(recorder.designs.get(0)[0], result.bestDesign());
        for (Generation g : result.history()) assertArrayEquals(recorder.designs.get(0)[0], g.bestDesign());
    }

    @Test
    void nanNeverWinsWhicheverTheGoal() {
        // NaN for every design with a positive first variable; the best must come from the rest.
        DesignObjective partly = x -> x[0] > 0 ? Double.NaN : Runs.shiftedSphere(x);
        for (Optimizer.Builder builder : List.of(Optimizer.minimizing(Runs.PROBLEM, partly),
                Optimizer.maximizing(Runs.PROBLEM, x -> -partly.evaluate(x)))) {
            Result result = Runs.small(builder).seed(6).run();
            assertTrue(result.bestDesign()[0] <= 0, () -> java.util.Arrays.toString(result.bestDesign()));
            assertFalse(Double.isNaN(result.bestValue()));
            for (Generation g : result.history()) assertFalse(Double.isNaN(g.bestSoFar()), g.toString());
        }
    }

    @Test
    void aRunWithOnlyNanValuesHasNoBest() {
        DesignObjective nothing = x -> Double.NaN;
        // A complete run, minimising or maximising: no best, said in the user's terms.
        IllegalStateException minimising = assertThrows(IllegalStateException.class, () -> Runs.small(nothing).run());
        assertEquals("no design got a value that is a number in 15 generations", minimising.getMessage());
        IllegalStateException maximising = assertThrows(IllegalStateException.class,
                () -> Runs.small(Optimizer.maximizing(Runs.PROBLEM, nothing)).generations(1).run());
        assertEquals("no design got a value that is a number in 1 generation", maximising.getMessage());
        // A stopped run: a result without a design.
        Result stopped = Runs.small(nothing).limit(Limits.byEvaluations(200)).run();
        assertEquals(StopReason.EVALUATION_LIMIT, stopped.stopReason());
        assertNull(stopped.bestDesign());
        assertTrue(Double.isNaN(stopped.bestValue()));
        assertTrue(Double.isNaN(stopped.history().get(1).islandBests()[0]));
    }

    @Test
    void infiniteValuesStillGiveABest() {
        // Every value is the worst possible fitness for the library; the kit still reports the
        // first design it evaluated.
        Recorder recorder = new Recorder(x -> Double.POSITIVE_INFINITY);
        Result result = Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, recorder)).run();
        assertEquals(StopReason.COMPLETED, result.stopReason());
        assertEquals(Double.POSITIVE_INFINITY, result.bestValue());
        assertArrayEquals(recorder.designs.get(0)[0], result.bestDesign());
    }
}
