package com.zelkorant.plugin.optimization.miga;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.SplittableRandom;

/**
 * Child-process driver of the soak: a warm-up of calls, the resident set, the soak calls, the
 * resident set again. Arguments: warmUpCalls soakCalls. Prints "RESIDENT before after" in kB
 * and "CALLS n completed aborted". Every call's outcome is checked; a wrong one ends the JVM
 * with an AssertionError.
 */
public final class SoakMain {
    private SoakMain() {
    }

    /** A host without a log, so that the calls themselves are all that the JVM keeps doing. */
    static final class LeanHost extends MIGA {
        private final SplittableRandom random;
        private final int variableCount;
        private final int throwAtDraw;
        private final double badValueAtDraw;
        private final int badDraw;
        private final int failAtGeneration;
        private final boolean nullFitness;
        final RuntimeException planted = new RuntimeException("planted");
        long draws;
        int generations;
        double bestFitness = Double.NEGATIVE_INFINITY;

        LeanHost(long seed, int variableCount, int throwAtDraw, int badDraw, double badValue, int failAtGeneration,
                boolean nullFitness) {
            this.random = new SplittableRandom(seed);
            this.variableCount = variableCount;
            this.throwAtDraw = throwAtDraw;
            this.badDraw = badDraw;
            this.badValueAtDraw = badValue;
            this.failAtGeneration = failAtGeneration;
            this.nullFitness = nullFitness;
        }

        static LeanHost completing(long seed, int variableCount) {
            return new LeanHost(seed, variableCount, 0, 0, 0.0, 0, false);
        }

        public double randomNumber() {
            draws++;
            if (draws == throwAtDraw) {
                throw planted;
            }
            return draws == badDraw ? badValueAtDraw : random.nextDouble();
        }

        public double[] evaluateGeneration(double[] designs) {
            generations++;
            if (generations == failAtGeneration) {
                if (nullFitness) {
                    return null;
                }
                throw planted;
            }
            double[] fitness = new double[designs.length / variableCount];
            for (int k = 0; k < fitness.length; k++) {
                double sum = 0.0;
                for (int i = k * variableCount; i < (k + 1) * variableCount; i++) {
                    if (Double.isFinite(designs[i])) {
                        sum += designs[i] * designs[i];
                    }
                }
                fitness[k] = -sum;
                bestFitness = Math.max(bestFitness, fitness[k]);
            }
            return fitness;
        }
    }

    /**
     * 512 variables, of which the first four have 2 bits and the rest none (NaN in the design),
     * so every call borrows three arrays of 512 entries and sends designs of 512 values while
     * its chromosome stays at 8 bits: about 400 draws and three evaluations per call.
     */
    static final int VARIABLES = 512;

    private static RunArgs soakRun() {
        int[] bits = new int[VARIABLES];
        for (int i = 0; i < 4; i++) {
            bits[i] = 2;
        }
        return RunArgs.of(-1.0, 1.0, bits).population(4).islands(2).elite(1).migration(0.25, 1).generations(3)
                .tournament(0.5).crossover(0.8).mutation(0.1);
    }

    private static final RunArgs SOAK = soakRun();
    private static final RunArgs INVALID = soakRun().population(0);

    /** Runs the call and returns what it threw, or null if it returned. */
    private static Throwable thrownBy(RunArgs args, LeanHost host) {
        try {
            double[] result = args.runOn(host);
            if (result == null || result.length != VARIABLES) {
                throw new AssertionError("a result of " + VARIABLES + " values expected");
            }
            return null;
        } catch (RuntimeException e) {
            return e;
        }
    }

    /**
     * One call of the mix: five of eight complete; the others end by an exception from
     * randomNumber or evaluateGeneration, a null fitness array, a NaN at an index draw, or an
     * invalid argument. Returns whether the call completed.
     */
    static boolean oneCall(int n) {
        switch (n % 8) {
            case 0, 1, 2, 3, 4 -> {
                LeanHost host = LeanHost.completing(n, VARIABLES);
                check(thrownBy(SOAK, host) == null, "completes", n);
                check(host.generations == SOAK.generationCount, "every generation evaluated", n);
                return true;
            }
            case 5 -> {
                LeanHost host = new LeanHost(n, VARIABLES, 1 + n % 300, 0, 0.0, 0, false);
                check(thrownBy(SOAK, host) == host.planted, "the exception of randomNumber", n);
            }
            case 6 -> {
                boolean nullFitness = n % 16 == 6;
                LeanHost host = new LeanHost(n, VARIABLES, 0, 0, 0.0, 2, nullFitness);
                Throwable thrown = thrownBy(SOAK, host);
                check(nullFitness ? thrown instanceof IllegalStateException : thrown == host.planted,
                        nullFitness ? "IllegalStateException for a null fitness array"
                                : "the exception of evaluateGeneration", n);
            }
            default -> {
                if (n % 16 == 7) {
                    // draw 5 is a gene of an initial individual: an index draw
                    LeanHost host = new LeanHost(n, VARIABLES, 0, 5, Double.NaN, 0, false);
                    check(thrownBy(SOAK, host) instanceof IllegalStateException, "IllegalStateException for NaN", n);
                    check(host.draws == 5, "no draw after the NaN", n);
                } else {
                    LeanHost host = LeanHost.completing(n, VARIABLES);
                    check(thrownBy(INVALID, host) instanceof IllegalArgumentException, "IllegalArgumentException",
                            n);
                    check(host.draws == 0, "no draw", n);
                }
            }
        }
        return false;
    }

    static void check(boolean condition, String what, int n) {
        if (!condition) {
            throw new AssertionError("call " + n + ": " + what);
        }
    }

    private static long residentKilobytes() throws IOException {
        for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
            if (line.startsWith("VmRSS:")) {
                return Long.parseLong(line.replaceAll("[^0-9]", ""));
            }
        }
        throw new IllegalStateException("no VmRSS in /proc/self/status");
    }

    private static long settledResidentKilobytes() throws IOException, InterruptedException {
        System.gc();
        Thread.sleep(50);
        System.gc();
        return residentKilobytes();
    }

    public static void main(String[] argv) throws Exception {
        int warmUp = Integer.parseInt(argv[0]);
        int calls = Integer.parseInt(argv[1]);
        for (int n = 0; n < warmUp; n++) {
            oneCall(n);
        }
        long before = settledResidentKilobytes();
        int completed = 0;
        for (int n = 0; n < calls; n++) {
            if (oneCall(n)) {
                completed++;
            }
        }
        long after = settledResidentKilobytes();
        System.out.println("RESIDENT " + before + " " + after);
        System.out.println("CALLS " + calls + " " + completed + " " + (calls - completed));
    }
}
