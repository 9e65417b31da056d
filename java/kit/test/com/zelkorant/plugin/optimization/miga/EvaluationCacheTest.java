package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;

/** The cache's table: designs by their bits, each distinct one evaluated once, values bit for bit. */
class EvaluationCacheTest {
    private static final int VARIABLES = 3;
    /** A NaN with a payload of its own, which must come back as it went in. */
    private static final double ODD_NAN = Double.longBitsToDouble(0x7ff8_0000_0000_1234L);

    /** Evaluates by a formula of the bits and records every batch it was given. */
    private final List<double[]> batches = new ArrayList<>();

    private double[] evaluate(EvaluationCache cache, double[] designs, int generation) {
        return cache.evaluate(designs, designs.length / VARIABLES, generation, () -> null, (batch, g) -> {
            double[] copy = new double[batch.count() * VARIABLES];
            double[] values = new double[batch.count()];
            for (int i = 0; i < batch.count(); i++) {
                double[] x = batch.copy(i);
                System.arraycopy(x, 0, copy, i * VARIABLES, VARIABLES);
                values[i] = value(x);
            }
            batches.add(copy);
            return values;
        });
    }

    private static double value(double[] x) {
        if (x[0] == 7) return ODD_NAN;
        return Double.doubleToRawLongBits(x[0]) * 31.0 + x[1] * 7 + x[2];
    }

    @Test
    void eachDistinctDesignIsEvaluatedOnceAndEveryValueComesBackExactly() {
        EvaluationCache cache = new EvaluationCache(VARIABLES);
        // Two copies of one design, 0.0 and -0.0 (other bits, another design), a NaN value.
        double[] first = {1, 2, 3, 1, 2, 3, 0.0, 5, 6, -0.0, 5, 6, 7, 0, 0};
        double[] values = evaluate(cache, first, 1);
        assertEquals(1, batches.size());
        assertEquals(4 * VARIABLES, batches.get(0).length, "the copy is evaluated once, -0.0 apart from 0.0");
        assertBits(first, values);

        // Many new designs (the table grows several times) beside known ones: only the new are evaluated.
        int n = 5000;
        double[] second = new double[(n + 2) * VARIABLES];
        for (int i = 0; i < n; i++) {
            second[i * VARIABLES] = i * 0.5 + 100;
            second[i * VARIABLES + 1] = -i;
            second[i * VARIABLES + 2] = i % 7;
        }
        System.arraycopy(first, 0, second, n * VARIABLES, VARIABLES);
        System.arraycopy(first, 12, second, (n + 1) * VARIABLES, VARIABLES);
        assertBits(second, evaluate(cache, second, 2));
        assertEquals(n * VARIABLES, batches.get(1).length, "only the new designs were evaluated");

        // Everything is known now, also designs remembered from a journal's replay.
        double[] replayed = {9, 9, 9};
        cache.putAll(replayed, new double[] {-1.5});
        double[] third = new double[second.length + VARIABLES];
        System.arraycopy(second, 0, third, 0, second.length);
        System.arraycopy(replayed, 0, third, second.length, VARIABLES);
        double[] known = evaluate(cache, third, 3);
        assertEquals(2, batches.size(), "nothing was evaluated");
        assertBits(second, java.util.Arrays.copyOf(known, n + 2));
        assertEquals(-1.5, known[n + 2]);
    }

    private static void assertBits(double[] designs, double[] values) {
        for (int i = 0; i < values.length; i++) {
            double[] x = java.util.Arrays.copyOfRange(designs, i * VARIABLES, (i + 1) * VARIABLES);
            assertEquals(Double.doubleToRawLongBits(value(x)), Double.doubleToRawLongBits(values[i]), "design " + i);
        }
    }
}
