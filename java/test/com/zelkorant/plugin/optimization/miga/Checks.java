package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.Arrays;
import java.util.List;
import java.util.Locale;

/** Decoding written independently of the library, and assertions shared by the test classes. */
final class Checks {
    private Checks() {
    }

    /** The gene that an integer draw below 2 makes of host value r. */
    static int gene(double r) {
        return (int) (r * 2.0);
    }

    /**
     * Decodes the chromosome genes[offset ...] the way a host expects: each variable's field is
     * read most significant bit first, Gray-decoded, and mapped linearly onto its bounds.
     */
    static double[] decode(int[] genes, int offset, RunArgs a) {
        double[] design = new double[a.variableCount];
        int o = offset;
        for (int i = 0; i < a.variableCount; i++) {
            int w = a.bitsPerVariable[i];
            long gray = 0;
            for (int k = 0; k < w; k++) {
                gray = (gray << 1) | (genes[o + k] != 0 ? 1 : 0);
            }
            long binary = 0;
            for (long g = gray; g != 0; g >>>= 1) {
                binary ^= g;
            }
            double resolution = (a.upperBounds[i] - a.lowerBounds[i]) / (Math.pow(2.0, w) - 1.0);
            design[i] = (double) binary * resolution + a.lowerBounds[i];
            o += w;
        }
        return design;
    }

    static double[] design(double[] batch, int k, int variableCount) {
        return Arrays.copyOfRange(batch, k * variableCount, (k + 1) * variableCount);
    }

    /**
     * The result of a completed run is the design of an individual the host evaluated, sent in
     * some batch at a position whose fitness is the largest fitness the host ever handed out.
     */
    static void assertResultIsBestSent(RecordingHost host, double[] result, int variableCount, int count) {
        assertNotNull(result, "result");
        assertEquals(variableCount, result.length, "result length");
        double best = Double.NEGATIVE_INFINITY;
        for (RecordingHost.Call batch : host.batches()) {
            for (int k = 0; k < count; k++) {
                if (batch.fitness[k] > best) {
                    best = batch.fitness[k];
                }
            }
        }
        for (RecordingHost.Call batch : host.batches()) {
            for (int k = 0; k < count; k++) {
                if (batch.fitness[k] == best
                        && Arrays.equals(design(batch.designs, k, variableCount), result)) {
                    return;
                }
            }
        }
        fail("result " + Arrays.toString(result) + " is not a design that received the best fitness " + best);
    }

    /** The message names every fragment (compared without regard to case). */
    static void assertMessageContains(Throwable thrown, String... fragments) {
        String message = thrown.getMessage();
        assertNotNull(message, "exception message");
        String lower = message.toLowerCase(Locale.ROOT);
        for (String fragment : fragments) {
            assertTrue(lower.contains(fragment.toLowerCase(Locale.ROOT)),
                    () -> "message \"" + message + "\" should contain \"" + fragment + "\"");
        }
    }

    /** Two hosts saw exactly the same calls with the same values, in the same order. */
    static void assertSameCalls(RecordingHost expected, RecordingHost actual) {
        List<RecordingHost.Call> a = expected.log();
        List<RecordingHost.Call> b = actual.log();
        assertEquals(a.size(), b.size(), "number of host calls");
        for (int i = 0; i < a.size(); i++) {
            RecordingHost.Call x = a.get(i);
            RecordingHost.Call y = b.get(i);
            assertEquals(x.kind, y.kind, "kind of call " + i);
            if (x.isDraw()) {
                assertEquals(Double.doubleToRawLongBits(x.value), Double.doubleToRawLongBits(y.value),
                        "draw " + i);
            } else {
                assertArrayEquals(x.designs, y.designs, "designs of call " + i);
                assertArrayEquals(x.fitness, y.fitness, "fitness of call " + i);
            }
        }
    }
}
