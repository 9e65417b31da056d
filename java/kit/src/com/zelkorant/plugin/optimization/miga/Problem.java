package com.zelkorant.plugin.optimization.miga;

import java.util.List;

/** The design variables of an optimisation, in the order in which designs hold them. */
public final class Problem {
    private final List<Variable> variables;

    private Problem(List<Variable> variables) {
        this.variables = variables;
    }

    /**
     * {@code n} variables that share their bounds and bits.
     *
     * @param n     the number of variables, at least 0
     * @param lower every variable's lower bound
     * @param upper every variable's upper bound
     * @param bits  every variable's bits
     * @return the problem
     * @throws IllegalArgumentException if {@code n} is negative
     */
    public static Problem of(int n, double lower, double upper, int bits) {
        if (n < 0) throw new IllegalArgumentException("variableCount must be at least 0, got " + n);
        return new Problem(java.util.Collections.nCopies(n, new Variable(lower, upper, bits)));
    }

    /**
     * One variable per entry, each with its own bounds and bits.
     *
     * @param variables the variables, in the order in which designs hold them
     * @return the problem, with its own copy of the list
     * @throws IllegalArgumentException if the list or one of its entries is null
     */
    public static Problem of(List<Variable> variables) {
        if (variables == null) throw new IllegalArgumentException("variables must not be null");
        for (int i = 0; i < variables.size(); i++) {
            if (variables.get(i) == null) throw new IllegalArgumentException("variables[" + i + "] must not be null");
        }
        return new Problem(List.copyOf(variables));
    }

    /**
     * The number of variables.
     *
     * @return the number of values of each design
     */
    public int variableCount() {
        return variables.size();
    }

    /**
     * The variables.
     *
     * @return the variables, unmodifiable
     */
    public List<Variable> variables() {
        return variables;
    }

    /**
     * Bits of one chromosome: the sum of every variable's bits.
     *
     * @return the sum, limited to the range of an int
     */
    public int chromosomeLength() {
        long sum = 0;
        for (Variable v : variables) sum += v.bits();
        return (int) Math.max(Integer.MIN_VALUE, Math.min(Integer.MAX_VALUE, sum));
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
