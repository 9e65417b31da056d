package com.zelkorant.plugin.optimization.miga.bench;

/**
 * The engine's sort of individuals, best first, exactly as GCC's std::sort performs it
 * (introsort: median-of-three quicksort down to runs of 16, then insertion sort), so that
 * equal fitness values end in the engine's order. Only the heap-sort fallback of a too deep
 * recursion is left out; it fails loudly rather than order differently.
 */
final class EngineSort {
    private static final int THRESHOLD = 16;

    private EngineSort() {
    }

    private static boolean better(PlainGA.Individual a, PlainGA.Individual b) {
        return a.fitness > b.fitness;
    }

    static void sort(PlainGA.Individual[] a) {
        int n = a.length;
        if (n == 0) return;
        introsortLoop(a, 0, n, 2 * (31 - Integer.numberOfLeadingZeros(n)));
        if (n > THRESHOLD) {
            insertionSort(a, 0, THRESHOLD);
            for (int i = THRESHOLD; i < n; i++) unguardedLinearInsert(a, i);
        } else {
            insertionSort(a, 0, n);
        }
    }

    private static void introsortLoop(PlainGA.Individual[] a, int first, int last, int depthLimit) {
        while (last - first > THRESHOLD) {
            if (depthLimit == 0) throw new IllegalStateException("the sort reached its heap-sort fallback");
            --depthLimit;
            int cut = unguardedPartitionPivot(a, first, last);
            introsortLoop(a, cut, last, depthLimit);
            last = cut;
        }
    }

    private static int unguardedPartitionPivot(PlainGA.Individual[] a, int first, int last) {
        int mid = first + (last - first) / 2;
        moveMedianToFirst(a, first, first + 1, mid, last - 1);
        return unguardedPartition(a, first + 1, last, first);
    }

    private static void moveMedianToFirst(PlainGA.Individual[] x, int result, int a, int b, int c) {
        if (better(x[a], x[b])) {
            if (better(x[b], x[c])) swap(x, result, b);
            else if (better(x[a], x[c])) swap(x, result, c);
            else swap(x, result, a);
        } else if (better(x[a], x[c])) {
            swap(x, result, a);
        } else if (better(x[b], x[c])) {
            swap(x, result, c);
        } else {
            swap(x, result, b);
        }
    }

    private static int unguardedPartition(PlainGA.Individual[] a, int first, int last, int pivot) {
        while (true) {
            while (better(a[first], a[pivot])) ++first;
            --last;
            while (better(a[pivot], a[last])) --last;
            if (!(first < last)) return first;
            swap(a, first, last);
            ++first;
        }
    }

    private static void insertionSort(PlainGA.Individual[] a, int first, int last) {
        if (first == last) return;
        for (int i = first + 1; i < last; i++) {
            if (better(a[i], a[first])) {
                PlainGA.Individual value = a[i];
                System.arraycopy(a, first, a, first + 1, i - first);
                a[first] = value;
            } else {
                unguardedLinearInsert(a, i);
            }
        }
    }

    private static void unguardedLinearInsert(PlainGA.Individual[] a, int last) {
        PlainGA.Individual value = a[last];
        int next = last - 1;
        while (better(value, a[next])) {
            a[last] = a[next];
            last = next;
            --next;
        }
        a[last] = value;
    }

    private static void swap(PlainGA.Individual[] a, int i, int j) {
        PlainGA.Individual t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}
