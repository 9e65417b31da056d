package com.zelkorant.plugin.optimization.miga;

/**
 * The floor under a run: a small benchmark-only native library that makes the host calls of a
 * recorded run, with exactly the JNI calls the library's bridge makes for each draw and each
 * evaluation, and does nothing else.
 */
final class HostCallFloor {
    static {
        System.loadLibrary("ozv-miga-floor");
    }

    private HostCallFloor() {}

    /**
     * Makes drawsBetween[g] randomNumber() calls on the host and then one evaluateGeneration
     * call with the given designs (count of them), for every g but the last, which is followed
     * by its draws only. Returns the sum of the drawn numbers and of each evaluation's first
     * fitness value; NaN with the host's exception pending if the host failed.
     */
    static native double callHost(MIGA host, int[] drawsBetween, double[] designs, int count);
}
