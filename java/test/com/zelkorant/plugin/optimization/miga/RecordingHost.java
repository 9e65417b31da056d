package com.zelkorant.plugin.optimization.miga;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.SplittableRandom;
import java.util.function.ToDoubleFunction;

/**
 * A host whose {@code randomNumber} plays a scripted stream and whose
 * {@code evaluateGeneration} applies a settable evaluator. Every callback is appended to one
 * ordered log at the moment it is entered, so a callback that throws is in the log too and the
 * log shows whether the library called back afterwards.
 */
public class RecordingHost extends MIGA {

    /** The value of random draw {@code number}, counted from 1 over the host's lifetime. */
    @FunctionalInterface
    public interface Stream {
        double draw(int number);
    }

    /** The fitness array for evaluation {@code generation} (counted from 1). */
    @FunctionalInterface
    public interface Evaluator {
        double[] evaluate(int generation, double[] designs);
    }

    /** One host callback: a random draw ("R") or an evaluation batch ("E"). */
    public static final class Call {
        public final char kind;
        /** The value handed back for a draw (NaN until the stream produced it). */
        public double value = Double.NaN;
        /** A copy of the designs the library sent (batches only). */
        public final double[] designs;
        /** A copy of the fitness array handed back (batches only; null if none was). */
        public double[] fitness;

        private Call(char kind, double[] designs) {
            this.kind = kind;
            this.designs = designs;
        }

        public boolean isDraw() {
            return kind == 'R';
        }

        public boolean isBatch() {
            return kind == 'E';
        }

        @Override
        public String toString() {
            return isDraw() ? "R(" + value + ")"
                    : "E(" + Arrays.toString(designs) + " -> " + Arrays.toString(fitness) + ")";
        }
    }

    private final Stream stream;
    private final Evaluator evaluator;
    private final List<Call> log = new ArrayList<>();
    private int drawCount;
    private int batchCount;

    public RecordingHost(Stream stream, Evaluator evaluator) {
        this.stream = stream;
        this.evaluator = evaluator;
    }

    public double randomNumber() {
        Call call = new Call('R', null);
        log.add(call);
        call.value = stream.draw(++drawCount);
        return call.value;
    }

    public double[] evaluateGeneration(double[] designs) {
        Call call = new Call('E', designs.clone());
        log.add(call);
        double[] fitness = evaluator.evaluate(++batchCount, designs.clone());
        call.fitness = fitness == null ? null : fitness.clone();
        return fitness;
    }

    public List<Call> log() {
        return Collections.unmodifiableList(log);
    }

    public int drawCount() {
        return drawCount;
    }

    public int batchCount() {
        return batchCount;
    }

    public List<Call> batches() {
        return log.stream().filter(Call::isBatch).toList();
    }

    public Call lastCall() {
        return log.isEmpty() ? null : log.get(log.size() - 1);
    }

    /** Number of draws made before the {@code index}-th batch (from 0). */
    public int drawsBeforeBatch(int index) {
        int draws = 0;
        int seen = 0;
        for (Call call : log) {
            if (call.isBatch()) {
                if (seen++ == index) {
                    return draws;
                }
            } else {
                draws++;
            }
        }
        throw new IllegalArgumentException("no batch " + index + " in " + batchCount + " batches");
    }

    // ---- streams ----------------------------------------------------------------------------

    public static Stream constant(double value) {
        return number -> value;
    }

    /** A reproducible stream of uniform values in [0, 1). */
    public static Stream seeded(long seed) {
        SplittableRandom random = new SplittableRandom(seed);
        return number -> random.nextDouble();
    }

    /** The given values for the first draws, then {@code tail} for ever. */
    public static Stream sequence(double[] head, double tail) {
        double[] copy = head.clone();
        return number -> number <= copy.length ? copy[number - 1] : tail;
    }

    // ---- evaluators -------------------------------------------------------------------------

    /** Applies {@code objective} to each design of {@code variableCount} doubles. */
    public static Evaluator perDesign(int variableCount, ToDoubleFunction<double[]> objective) {
        return (generation, designs) -> {
            int count = designs.length / variableCount;
            double[] fitness = new double[count];
            for (int k = 0; k < count; k++) {
                fitness[k] = objective.applyAsDouble(
                        Arrays.copyOfRange(designs, k * variableCount, (k + 1) * variableCount));
            }
            return fitness;
        };
    }

    /** The same fitness array (a fresh copy) in every generation. */
    public static Evaluator fixed(double... fitness) {
        return (generation, designs) -> fitness.clone();
    }

    /** Minus the sum of squares of the finite variables: largest at the origin. */
    public static double negativeSphere(double[] design) {
        double sum = 0.0;
        for (double x : design) {
            if (Double.isFinite(x)) {
                sum += x * x;
            }
        }
        return -sum;
    }

    /** Minus the Rastrigin function: largest (0) at the origin, many local optima. */
    public static double negativeRastrigin(double[] design) {
        double sum = 10.0 * design.length;
        for (double x : design) {
            sum += x * x - 10.0 * Math.cos(2.0 * Math.PI * x);
        }
        return -sum;
    }
}
