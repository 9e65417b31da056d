package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;

/**
 * The values of the designs that a run has seen, by the designs' bits, so that a deterministic
 * objective is called once per distinct design: designs bitwise equal to a known one take its
 * value, and equal designs within one generation are evaluated once.
 *
 * <p>Primitives only: each known design's raw bits sit in long arrays of {@code CHUNK} entries,
 * entry after entry, its value's raw bits (so that every NaN stays the NaN it was) in others
 * (chunks, so that the table grows without copying what it holds), and an
 * open-addressing table of entry numbers, with each slot's hash beside it, finds them. A
 * generation's new designs enter the table before they are evaluated, marked pending with
 * their place in the batch, so that their copies in the same generation find them.
 */
final class EvaluationCache {
    /** Evaluates a generation's designs that need a value. */
    interface Evaluator {
        double[] evaluate(Designs designs, int generation);
    }

    private static final int EMPTY = -1;
    private static final long ENTRY_BITS = 0xFFFF_FFFFL;
    private static final int CHUNK_SHIFT = 12;
    private static final int CHUNK = 1 << CHUNK_SHIFT;

    private final int variableCount;
    /** Entry e's design bits in chunk e / CHUNK, at [(e % CHUNK) * variableCount, ... + variableCount). */
    private long[][] bits = new long[16][];
    /** Entry e's value bits, or, while it is pending, its index among the generation's new designs. */
    private long[][] valueBits = new long[16][];
    private boolean[][] pending = new boolean[16][];
    private int entries;
    /** Slot -> hash << 32 | (entry + 1), 0 for a free slot; the length is a power of two. */
    private long[] slots;
    private int mask;

    EvaluationCache(int variableCount) {
        this.variableCount = variableCount;
        slots = new long[2 * CHUNK];
        mask = slots.length - 1;
    }

    /** Remembers the values of {@code count = values.length} designs. */
    void putAll(double[] designs, double[] values) {
        for (int i = 0; i < values.length; i++) {
            int hash = hash(designs, i);
            if (find(designs, i, hash) == EMPTY) add(designs, i, hash, Double.doubleToRawLongBits(values[i]), false);
        }
    }

    /**
     * The values of {@code count} designs: the known ones from the cache, the others from
     * {@code evaluator}, which receives them in their order, each distinct design once, as one
     * island, with the run's {@code stopCheck}. Should the evaluator throw, the run ends with it,
     * and the cache with the run: the entries left pending are never read.
     */
    double[] evaluate(double[] designs, int count, int generation, Designs.StopCheck stopCheck, Evaluator evaluator) {
        double[] values = new double[count];
        // For each design: -1 when known, else the index of its first copy among the new ones.
        int[] source = new int[count];
        int[] freshDesigns = new int[count];
        int[] freshEntries = new int[count];
        int n = 0;
        for (int i = 0; i < count; i++) {
            int hash = hash(designs, i);
            int entry = find(designs, i, hash);
            if (entry == EMPTY) {
                freshDesigns[n] = i;
                freshEntries[n] = add(designs, i, hash, n, true);
                source[i] = n++;
            } else if (pending[entry >>> CHUNK_SHIFT][entry & (CHUNK - 1)]) {
                source[i] = (int) valueBits[entry >>> CHUNK_SHIFT][entry & (CHUNK - 1)];
            } else {
                values[i] = Double.longBitsToDouble(valueBits[entry >>> CHUNK_SHIFT][entry & (CHUNK - 1)]);
                source[i] = -1;
            }
        }
        if (n == 0) return values;
        double[] batch = new double[n * variableCount];
        for (int j = 0; j < n; j++)
            System.arraycopy(designs, freshDesigns[j] * variableCount, batch, j * variableCount, variableCount);
        double[] freshValues = evaluator.evaluate(new Designs(batch, n, variableCount, n, generation, stopCheck),
                generation);
        for (int i = 0; i < count; i++) {
            if (source[i] >= 0) values[i] = freshValues[source[i]];
        }
        for (int j = 0; j < n; j++) {
            int entry = freshEntries[j];
            valueBits[entry >>> CHUNK_SHIFT][entry & (CHUNK - 1)] = Double.doubleToRawLongBits(freshValues[j]);
            pending[entry >>> CHUNK_SHIFT][entry & (CHUNK - 1)] = false;
        }
        return values;
    }

    private int hash(double[] designs, int design) {
        long h = 0x9E3779B97F4A7C15L;
        int at = design * variableCount;
        for (int v = 0; v < variableCount; v++) {
            h = (h ^ Double.doubleToRawLongBits(designs[at + v])) * 0xBF58476D1CE4E5B9L;
            h ^= h >>> 31;
        }
        h *= 0x94D049BB133111EBL;
        return (int) (h ^ (h >>> 32));
    }

    /** The entry holding design {@code design}'s bits, or EMPTY. */
    private int find(double[] designs, int design, int hash) {
        for (int slot = hash & mask; ; slot = (slot + 1) & mask) {
            long packed = slots[slot];
            if (packed == 0) return EMPTY;
            int entry = (int) (packed & ENTRY_BITS) - 1;
            if ((int) (packed >>> 32) == hash && sameBits(entry, designs, design)) return entry;
        }
    }

    private boolean sameBits(int entry, double[] designs, int design) {
        long[] chunk = bits[entry >>> CHUNK_SHIFT];
        int at = design * variableCount;
        int known = (entry & (CHUNK - 1)) * variableCount;
        for (int v = 0; v < variableCount; v++) {
            if (chunk[known + v] != Double.doubleToRawLongBits(designs[at + v])) return false;
        }
        return true;
    }

    /** Adds design {@code design} as a new entry, which the table does not hold yet; returns it. */
    private int add(double[] designs, int design, int hash, long value, boolean isPending) {
        int entry = entries;
        int chunk = entry >>> CHUNK_SHIFT;
        int offset = entry & (CHUNK - 1);
        if (offset == 0) addChunk(chunk);
        entries++;
        int at = design * variableCount;
        long[] chunkBits = bits[chunk];
        for (int v = 0; v < variableCount; v++) chunkBits[offset * variableCount + v] = Double.doubleToRawLongBits(designs[at + v]);
        valueBits[chunk][offset] = value;
        pending[chunk][offset] = isPending;
        if (2 * entries > slots.length) growSlots();
        place(entry, hash);
        return entry;
    }

    private void place(int entry, int hash) {
        int slot = hash & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = (long) hash << 32 | (entry + 1L);
    }

    private void addChunk(int chunk) {
        if (chunk == bits.length) {
            bits = Arrays.copyOf(bits, chunk * 2);
            valueBits = Arrays.copyOf(valueBits, chunk * 2);
            pending = Arrays.copyOf(pending, chunk * 2);
        }
        bits[chunk] = new long[CHUNK * variableCount];
        valueBits[chunk] = new long[CHUNK];
        pending[chunk] = new boolean[CHUNK];
    }

    private void growSlots() {
        long[] oldSlots = slots;
        slots = new long[oldSlots.length * 2];
        mask = slots.length - 1;
        for (long packed : oldSlots) {
            if (packed != 0) place((int) (packed & ENTRY_BITS) - 1, (int) (packed >>> 32));
        }
    }
}
