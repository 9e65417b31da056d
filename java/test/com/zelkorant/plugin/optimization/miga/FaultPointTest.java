package com.zelkorant.plugin.optimization.miga;

import static com.zelkorant.plugin.optimization.miga.Checks.assertMessageContains;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/**
 * Every point of one small run at which the host can fail: each random draw and each
 * evaluation in turn throws, and each draw in turn returns a number outside [0, 1).
 *
 * The run has two islands of four, two variables of two bits, an archive of one, one migrant
 * per island and a migration after every generation, so every operator draws: the initial
 * genes, the tournaments, the migration ring and the emigration and immigration shuffles, the
 * crossover decisions with their bitOrder shuffles, and the mutation of every bit.
 */
class FaultPointTest {

    private static final RunArgs ARGS = RunArgs.of(-1.0, 1.0, 2, 2).islands(2).population(4).elite(1)
            .migration(0.25, 1).generations(3).tournament(0.5).crossover(0.5).mutation(0.1);

    /** How the library uses one draw: as an index (below n) or only in a comparison with a rate. */
    private record Use(boolean index, double rate) {
        static Use asIndex() {
            return new Use(true, Double.NaN);
        }

        static Use comparedWith(double rate) {
            return new Use(false, rate);
        }
    }

    private static RecordingHost reference;
    private static List<Use> uses;

    private static RecordingHost newHost(RecordingHost.Stream stream) {
        return new RecordingHost(stream, RecordingHost.perDesign(ARGS.variableCount, RecordingHost::negativeSphere));
    }

    @BeforeAll
    static void runUndisturbed() {
        reference = newHost(RecordingHost.seeded(2024));
        assertNotNull(ARGS.runOn(reference));
        uses = usesOfDraws(ARGS, reference);
        assertEquals(reference.drawCount(), uses.size(), "the draw schedule accounts for every draw of the run");
        assertEquals(ARGS.generationCount, reference.batchCount());
    }

    /**
     * The order of draws of a run, worked out from its settings and the values drawn: which
     * draws are indices and which are compared with a rate. The ring and the crossover
     * decisions depend on the values, so the reference run's own draws are replayed.
     */
    private static List<Use> usesOfDraws(RunArgs a, RecordingHost run) {
        double[] r = run.log().stream().filter(RecordingHost.Call::isDraw).mapToDouble(c -> c.value).toArray();
        List<Use> u = new ArrayList<>();
        int length = a.chromosomeLength();
        int p = a.populationSize;
        int islands = a.islandCount;
        addIndices(u, a.initialDraws());
        for (int g = 1; g <= a.generationCount; g++) {
            addIndices(u, a.selectionDraws());
            if (g == a.generationCount) {
                break;
            }
            boolean migrating = g % a.migrationInterval == 0 && a.migrantCount() > 0 && islands >= 2;
            if (migrating) {
                int[] order = new int[islands];
                for (int j = 0; j < islands; j++) {
                    order[j] = (j + 1) % islands;
                }
                for (int pass = 0; pass < 2; pass++) {  // one when the ring is made, one in migrate
                    for (int accepted = 0; accepted < islands;) {
                        int x = (int) (r[u.size()] * islands);
                        int y = (int) (r[u.size() + 1] * islands);
                        addIndices(u, 2);
                        if (order[x] != y && order[y] != x) {
                            int t = order[x];
                            order[x] = order[y];
                            order[y] = t;
                            accepted++;
                        }
                    }
                }
                addIndices(u, islands * (p - 1));
            }
            for (int i = 0; i < islands; i++) {
                if (migrating) {
                    addIndices(u, p - 1);
                }
                if (length > 1) {
                    for (int pair = 0; pair < p / 2; pair++) {
                        boolean crossed = r[u.size()] < a.crossoverRate;
                        u.add(Use.comparedWith(a.crossoverRate));
                        if (crossed) {
                            addIndices(u, length - 1);
                        }
                    }
                }
                for (int bit = 0; bit < p * length; bit++) {
                    u.add(Use.comparedWith(a.mutationRate));
                }
            }
        }
        return u;
    }

    private static void addIndices(List<Use> u, int count) {
        for (int k = 0; k < count; k++) {
            u.add(Use.asIndex());
        }
    }

    static final class PlantedFailure extends RuntimeException {
        PlantedFailure(String message) {
            super(message);
        }
    }

    static final class PlantedError extends Error {
        PlantedError(String message) {
            super(message);
        }
    }

    static final class PlantedChecked extends Exception {
        PlantedChecked(String message) {
            super(message);
        }
    }

    /** Runtime exceptions, errors and checked exceptions (thrown past the compiler) take turns. */
    private static Throwable planted(int point) {
        String message = "planted at " + point;
        return switch (point % 3) {
            case 0 -> new PlantedFailure(message);
            case 1 -> new PlantedError(message);
            default -> new PlantedChecked(message);
        };
    }

    @SuppressWarnings("unchecked")
    private static <T extends Throwable> RuntimeException throwUnchecked(Throwable t) throws T {
        throw (T) t;
    }

    /** Position in the reference log of draw {@code number} (from 1) and of batch {@code number}. */
    private static int positionOf(char kind, int number) {
        int seen = 0;
        List<RecordingHost.Call> log = reference.log();
        for (int i = 0; i < log.size(); i++) {
            if (log.get(i).kind == kind && ++seen == number) {
                return i;
            }
        }
        throw new IllegalArgumentException("no call " + kind + number);
    }

    /** The host's calls are the reference run's up to and including position {@code last}, and no more. */
    private static void assertStoppedAt(RecordingHost host, int last, String what) {
        assertEquals(last + 1, host.log().size(), what + ": no host call after the failing one");
        for (int i = 0; i <= last; i++) {
            RecordingHost.Call x = reference.log().get(i);
            RecordingHost.Call y = host.log().get(i);
            assertEquals(x.kind, y.kind, what + ": kind of call " + i);
            if (x.isBatch()) {
                assertArrayEquals(x.designs, y.designs, what + ": designs of call " + i);
            } else if (i < last) {
                assertEquals(x.value, y.value, what + ": draw at call " + i);
            }
        }
    }

    @Test
    void aThrowingRandomNumberAtAnyDrawEndsTheRunWithThatException() {
        for (int point = 1; point <= reference.drawCount(); point++) {
            int at = point;
            Throwable thrown = planted(at);
            RecordingHost.Stream seeded = RecordingHost.seeded(2024);
            RecordingHost host = newHost(number -> {
                double value = seeded.draw(number);
                if (number == at) {
                    throw throwUnchecked(thrown);
                }
                return value;
            });

            Throwable caught = assertThrows(Throwable.class, () -> ARGS.runOn(host), "draw " + at);

            assertSame(thrown, caught, "draw " + at);
            assertStoppedAt(host, positionOf('R', at), "draw " + at);
        }
    }

    @Test
    void aThrowingEvaluateGenerationAtAnyGenerationEndsTheRunWithThatException() {
        RecordingHost.Evaluator objective = RecordingHost.perDesign(ARGS.variableCount, RecordingHost::negativeSphere);
        for (int point = 1; point <= ARGS.generationCount; point++) {
            int at = point;
            Throwable thrown = planted(at);
            RecordingHost host = new RecordingHost(RecordingHost.seeded(2024), (g, designs) -> {
                if (g == at) {
                    throw throwUnchecked(thrown);
                }
                return objective.evaluate(g, designs);
            });

            Throwable caught = assertThrows(Throwable.class, () -> ARGS.runOn(host), "generation " + at);

            assertSame(thrown, caught, "generation " + at);
            assertStoppedAt(host, positionOf('E', at), "generation " + at);
        }
    }

    /**
     * A number outside [0, 1) at an index draw ends the run with IllegalStateException right
     * there. At a draw that is only compared with a rate it is compared like any other number:
     * the run goes on exactly as with a number in [0, 1) on the same side of the rate (below it
     * for -0.5, -Infinity and the negative subnormal, not below it for 1.0, Infinity and NaN).
     */
    @Test
    void aNumberOutsideTheUnitIntervalEndsTheRunAtIndexDrawsAndIsComparedAtRateDraws() {
        double[] outOfRange = {1.0, -0.5, Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY,
            -Double.MIN_VALUE};
        int indexDraws = 0;
        int rateDraws = 0;
        for (int point = 1; point <= reference.drawCount(); point++) {
            Use use = uses.get(point - 1);
            if (use.index) {
                indexDraws++;
            } else {
                rateDraws++;
            }
            for (double value : outOfRange) {
                String what = "draw " + point + " (" + (use.index ? "index" : "rate " + use.rate) + ") returns " + value;
                RecordingHost host = newHost(substituted(point, value));
                if (use.index) {
                    IllegalStateException thrown = assertThrows(IllegalStateException.class, () -> ARGS.runOn(host),
                            what);
                    assertMessageContains(thrown, "randomNumber");
                    assertNamesTheValue(thrown.getMessage(), value, what);
                    assertStoppedAt(host, positionOf('R', point), what);
                    continue;
                }
                double alike = value < use.rate ? 0.0 : 0.999;
                RecordingHost inRange = newHost(substituted(point, alike));
                double[] expected = ARGS.runOn(inRange);
                double[] result;
                try {
                    result = ARGS.runOn(host);
                } catch (RuntimeException e) {
                    throw new AssertionError(what + ": the run should go on", e);
                }
                assertArrayEquals(expected, result, what);
                assertSameCallsBut(inRange, host, point, what);
            }
        }
        assertTrue(indexDraws > 0 && rateDraws > 0, "the run has draws of both uses");
    }

    /** Some word of the message reads back as exactly the value (the digits may be fewer than Java's). */
    private static void assertNamesTheValue(String message, double value, String what) {
        for (String word : message.split("[\\s;,]+")) {
            try {
                if (Double.doubleToRawLongBits(Double.parseDouble(word)) == Double.doubleToRawLongBits(value)) {
                    return;
                }
            } catch (NumberFormatException notANumber) {
                // the words around the value
            }
        }
        fail(what + ": the message \"" + message + "\" does not name the value");
    }

    private static RecordingHost.Stream substituted(int point, double value) {
        RecordingHost.Stream seeded = RecordingHost.seeded(2024);
        return number -> {
            double v = seeded.draw(number);
            return number == point ? value : v;
        };
    }

    /** Same calls in the same order, with equal values except that of draw {@code point}. */
    private static void assertSameCallsBut(RecordingHost expected, RecordingHost actual, int point, String what) {
        List<RecordingHost.Call> a = expected.log();
        List<RecordingHost.Call> b = actual.log();
        assertEquals(a.size(), b.size(), what + ": number of host calls");
        int draw = 0;
        for (int i = 0; i < a.size(); i++) {
            RecordingHost.Call x = a.get(i);
            RecordingHost.Call y = b.get(i);
            assertEquals(x.kind, y.kind, what + ": kind of call " + i);
            if (x.isBatch()) {
                assertArrayEquals(x.designs, y.designs, what + ": designs of call " + i);
            } else if (++draw != point) {
                assertEquals(x.value, y.value, what + ": draw " + draw);
            }
        }
        if (draw < point) {
            fail(what + ": the run ended before that draw");
        }
    }
}
