package com.zelkorant.plugin.optimization.miga.cli;

import java.util.Arrays;
import java.util.Locale;

/**
 * The standard test functions to minimise, each with its usual domain (the same bounds for
 * every variable) and its known optimum: the design where the minimum lies and its value.
 */
public enum TestFunction {
    /** The sum of squares. */
    SPHERE(-5.12, 5.12, 0.0) {
        @Override
        public double value(double[] x) {
            double sum = 0.0;
            for (double v : x) sum += v * v;
            return sum;
        }
    },
    /** Many regular local minima around the global one at the origin. */
    RASTRIGIN(-5.12, 5.12, 0.0) {
        @Override
        public double value(double[] x) {
            double sum = 10.0 * x.length;
            for (double v : x) sum += v * v - 10.0 * Math.cos(2.0 * Math.PI * v);
            return sum;
        }
    },
    /** A long curved valley to the minimum at (1, ..., 1). */
    ROSENBROCK(-2.048, 2.048, 1.0) {
        @Override
        public double value(double[] x) {
            double sum = 0.0;
            for (int i = 0; i + 1 < x.length; i++) {
                double a = x[i + 1] - x[i] * x[i];
                double b = 1.0 - x[i];
                sum += 100.0 * a * a + b * b;
            }
            return sum;
        }
    },
    /** A wide bowl with a fine product of cosines over it. */
    GRIEWANK(-600.0, 600.0, 0.0) {
        @Override
        public double value(double[] x) {
            double sum = 0.0;
            double product = 1.0;
            for (int i = 0; i < x.length; i++) {
                sum += x[i] * x[i];
                product *= Math.cos(x[i] / Math.sqrt(i + 1.0));
            }
            return 1.0 + sum / 4000.0 - product;
        }
    },
    /** A nearly flat outer region around a deep funnel at the origin. */
    ACKLEY(-32.768, 32.768, 0.0) {
        @Override
        public double value(double[] x) {
            if (x.length == 0) return 0.0;
            double squares = 0.0;
            double cosines = 0.0;
            for (double v : x) {
                squares += v * v;
                cosines += Math.cos(2.0 * Math.PI * v);
            }
            double n = x.length;
            return -20.0 * Math.exp(-0.2 * Math.sqrt(squares / n)) - Math.exp(cosines / n) + 20.0 + Math.E;
        }
    },
    /** Deceptive: the best local minima lie far from the global one near the domain's corner. */
    SCHWEFEL(-500.0, 500.0, 420.968746359982) {
        /** The function's maximum term, so that the minimum is 0. */
        private static final double OFFSET = 418.982887272433799807913601398;

        @Override
        public double value(double[] x) {
            double sum = OFFSET * x.length;
            for (double v : x) sum -= v * Math.sin(Math.sqrt(Math.abs(v)));
            return sum;
        }
    },
    /** Many local minima along a gently sloping valley to (1, ..., 1). */
    LEVY(-10.0, 10.0, 1.0) {
        @Override
        public double value(double[] x) {
            if (x.length == 0) return 0.0;
            int last = x.length - 1;
            double first = Math.sin(Math.PI * w(x[0]));
            double sum = first * first;
            for (int i = 0; i < last; i++) {
                double wi = w(x[i]);
                double s = Math.sin(Math.PI * wi + 1.0);
                sum += (wi - 1.0) * (wi - 1.0) * (1.0 + 10.0 * s * s);
            }
            double wn = w(x[last]);
            double s = Math.sin(2.0 * Math.PI * wn);
            return sum + (wn - 1.0) * (wn - 1.0) * (1.0 + s * s);
        }

        private double w(double v) {
            return 1.0 + (v - 1.0) / 4.0;
        }
    },
    /** A plate-shaped bowl with no local minima but a minimum at the origin. */
    ZAKHAROV(-5.0, 10.0, 0.0) {
        @Override
        public double value(double[] x) {
            double squares = 0.0;
            double weighted = 0.0;
            for (int i = 0; i < x.length; i++) {
                squares += x[i] * x[i];
                weighted += 0.5 * (i + 1) * x[i];
            }
            double w2 = weighted * weighted;
            return squares + w2 + w2 * w2;
        }
    };

    private final double lower;
    private final double upper;
    private final double optimumCoordinate;

    TestFunction(double lower, double upper, double optimumCoordinate) {
        this.lower = lower;
        this.upper = upper;
        this.optimumCoordinate = optimumCoordinate;
    }

    /** The function's value at a design. */
    public abstract double value(double[] design);

    /** The lower bound of every variable in the usual domain. */
    public double lower() {
        return lower;
    }

    /** The upper bound of every variable in the usual domain. */
    public double upper() {
        return upper;
    }

    /** The design of the known minimum in the given number of dimensions. */
    public double[] optimum(int dimensions) {
        double[] design = new double[dimensions];
        Arrays.fill(design, optimumCoordinate);
        return design;
    }

    /** The value at the known minimum: 0 for every one of these functions. */
    public double optimumValue() {
        return 0.0;
    }

    /** Where the known minimum lies, e.g. "(1, ..., 1)". */
    public String optimumText() {
        String c = Numbers.compact(optimumCoordinate);
        return "(" + c + ", ..., " + c + ")";
    }

    /** The name used on the command line. */
    public String label() {
        return name().toLowerCase(Locale.ROOT);
    }

    /** The function of a command-line name, in any case; null when there is none. */
    public static TestFunction byLabel(String label) {
        for (TestFunction f : values()) {
            if (f.label().equalsIgnoreCase(label)) return f;
        }
        return null;
    }
}
