package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;
import java.util.HashMap;
import java.util.Map;

/**
 * The values of the designs that a run has seen, by the designs' bits, so that a deterministic
 * objective is called once per distinct design: designs bitwise equal to a known one take its
 * value, and equal designs within one generation are evaluated once.
 */
final class EvaluationCache {
    /** Evaluates a generation's designs that need a value. */
    interface Evaluator {
        double[] evaluate(Designs designs, int generation);
    }

    /** A design's bits, compared and hashed by content. */
    private record Key(long[] bits) {
        @Override
        public boolean equals(Object other) {
            return other instanceof Key k && Arrays.equals(bits, k.bits);
        }

        @Override
        public int hashCode() {
            return Arrays.hashCode(bits);
        }
    }

    private final int variableCount;
    /** Raw bits of each known design's value, so that every NaN stays the NaN it was. */
    private final Map<Key, Long> known = new HashMap<>();

    EvaluationCache(int variableCount) {
        this.variableCount = variableCount;
    }

    /** Remembers the values of {@code count = values.length} designs. */
    void putAll(double[] designs, double[] values) {
        for (int i = 0; i < values.length; i++) known.putIfAbsent(key(designs, i), Double.doubleToRawLongBits(values[i]));
    }

    /**
     * The values of {@code count} designs: the known ones from the cache, the others from
     * {@code evaluator}, which receives them in their order, each distinct design once, as one
     * island.
     */
    double[] evaluate(double[] designs, int count, int generation, Evaluator evaluator) {
        double[] values = new double[count];
        // For each design: -1 when known, else the index of its first copy among the new ones.
        int[] source = new int[count];
        Map<Key, Integer> fresh = new HashMap<>();
        int[] freshDesigns = new int[count];
        for (int i = 0; i < count; i++) {
            Key key = key(designs, i);
            Long bits = known.get(key);
            if (bits != null) {
                values[i] = Double.longBitsToDouble(bits);
                source[i] = -1;
                continue;
            }
            Integer first = fresh.putIfAbsent(key, fresh.size());
            if (first == null) {
                first = fresh.size() - 1;
                freshDesigns[first] = i;
            }
            source[i] = first;
        }
        int n = fresh.size();
        if (n == 0) return values;
        double[] batch = new double[n * variableCount];
        for (int j = 0; j < n; j++)
            System.arraycopy(designs, freshDesigns[j] * variableCount, batch, j * variableCount, variableCount);
        double[] freshValues = evaluator.evaluate(new Designs(batch, n, variableCount, n, generation), generation);
        for (int i = 0; i < count; i++) {
            if (source[i] >= 0) values[i] = freshValues[source[i]];
        }
        for (int j = 0; j < n; j++)
            known.put(key(designs, freshDesigns[j]), Double.doubleToRawLongBits(freshValues[j]));
        return values;
    }

    private Key key(double[] designs, int design) {
        long[] bits = new long[variableCount];
        for (int v = 0; v < variableCount; v++) bits[v] = Double.doubleToRawLongBits(designs[design * variableCount + v]);
        return new Key(bits);
    }
}
