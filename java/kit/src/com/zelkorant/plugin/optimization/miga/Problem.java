package com.zelkorant.plugin.optimization.miga;

import java.util.ArrayList;
import java.util.List;

/** The design variables of an optimisation, in the order in which designs hold them. */
public final class Problem {
    private final List<Variable> variables;

    private Problem(List<Variable> variables) {
        // The library would run designs of no values, whose every value is the objective's
        // constant: nothing to optimise.
        if (variables.isEmpty()) throw new IllegalArgumentException("a problem must have at least one variable, got none");
        long bits = 0;
        for (Variable v : variables) bits += v.bits();
        if (bits > Integer.MAX_VALUE)
            throw new IllegalArgumentException("the variables' bits add up to " + bits + ", more than the "
                    + Integer.MAX_VALUE + " bits a chromosome can hold");
        this.variables = variables;
    }

    /**
     * {@code n} variables that share their bounds and bits.
     *
     * @param n      the number of variables, at least 1
     * @param lower  every variable's lower bound, a finite number
     * @param upper  every variable's upper bound, a finite number
     * @param bits   every variable's bits, 1 to 32
     * @return the problem
     * @throws IllegalArgumentException if {@code n} is below 1, a bound is not a finite number,
     *                                  {@code bits} is outside 1..32 or the chromosome would
     *                                  exceed {@link Integer#MAX_VALUE} bits
     */
    public static Problem of(int n, double lower, double upper, int bits) {
        if (n < 1) throw new IllegalArgumentException("variableCount must be at least 1, got " + n);
        return new Problem(java.util.Collections.nCopies(n, new Variable(lower, upper, bits)));
    }

    /**
     * One variable per entry, each with its own bounds and bits.
     *
     * @param variables  the variables in design order, at least one, none null
     * @return the problem
     * @throws IllegalArgumentException if the list is null or empty, one of its entries is
     *                                  null, or the chromosome would exceed
     *                                  {@link Integer#MAX_VALUE} bits
     */
    public static Problem of(List<Variable> variables) {
        if (variables == null) throw new IllegalArgumentException("variables must not be null");
        for (int i = 0; i < variables.size(); i++) {
            if (variables.get(i) == null) throw new IllegalArgumentException("variables[" + i + "] must not be null");
        }
        return new Problem(List.copyOf(variables));
    }

    /**
     * Variable i from {@code lowerBounds[i]}, {@code upperBounds[i]} and {@code bits[i]}; a
     * value that a {@link Variable} refuses is reported with the variable's position.
     *
     * @param lowerBounds  each variable's lower bound, finite numbers
     * @param upperBounds  each variable's upper bound, finite numbers, as many as the lower bounds
     * @param bits         each variable's bits, 1 to 32 each, as many as the lower bounds
     * @return the problem
     * @throws IllegalArgumentException if an array is null or empty, the lengths differ, or
     *                                  variable i is not valid (the message starts with
     *                                  {@code variables[i]})
     */
    public static Problem of(double[] lowerBounds, double[] upperBounds, int[] bits) {
        if (lowerBounds == null) throw new IllegalArgumentException("lowerBounds must not be null");
        if (upperBounds == null) throw new IllegalArgumentException("upperBounds must not be null");
        if (bits == null) throw new IllegalArgumentException("bits must not be null");
        if (upperBounds.length != lowerBounds.length || bits.length != lowerBounds.length)
            throw new IllegalArgumentException("lowerBounds, upperBounds and bits must have one entry per variable, got "
                    + lowerBounds.length + ", " + upperBounds.length + " and " + bits.length);
        List<Variable> variables = new ArrayList<>(bits.length);
        for (int i = 0; i < bits.length; i++) {
            try {
                variables.add(new Variable(lowerBounds[i], upperBounds[i], bits[i]));
            } catch (IllegalArgumentException e) {
                throw new IllegalArgumentException("variables[" + i + "]: " + e.getMessage(), e);
            }
        }
        return new Problem(List.copyOf(variables));
    }

    /**
     * The number of design variables.
     *
     * @return the number of variables
     */
    public int variableCount() {
        return variables.size();
    }

    /**
     * The variables, unmodifiable.
     *
     * @return the variables in design order
     */
    public List<Variable> variables() {
        return variables;
    }

    /**
     * Bits of one chromosome: the sum of every variable's bits.
     *
     * @return the chromosome length
     */
    public int chromosomeLength() {
        int sum = 0;
        for (Variable v : variables) sum += v.bits();
        return sum;
    }

    double[] lowerBounds() {
        return variables.stream().mapToDouble(Variable::lower).toArray();
    }

    double[] upperBounds() {
        return variables.stream().mapToDouble(Variable::upper).toArray();
    }

    int[] bits() {
        return variables.stream().mapToInt(Variable::bits).toArray();
    }

    @Override
    public String toString() {
        return "Problem" + variables;
    }
}
