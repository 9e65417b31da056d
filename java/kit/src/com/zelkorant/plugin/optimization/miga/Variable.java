package com.zelkorant.plugin.optimization.miga;

/**
 * One design variable: its bounds and the number of bits that encode it. The optimiser maps
 * the variable's Gray-decoded bit field linearly onto {@code [lower, upper]}; the bounds may
 * come in either order ({@code lower > upper} maps the field the other way round).
 *
 * @param lower  the value of the field's lowest code, a finite number
 * @param upper  the value of the field's highest code, a finite number
 * @param bits   the width of the field, 1 to 32
 */
public record Variable(double lower, double upper, int bits) {
    /** The widest field that a design value decodes from. */
    public static final int MAX_BITS = 32;

    /**
     * Checks the variable as it is made.
     *
     * @param lower  the value of the field's lowest code, a finite number
     * @param upper  the value of the field's highest code, a finite number
     * @param bits   the width of the field, 1 to 32
     * @throws IllegalArgumentException if a bound is NaN or infinite, or {@code bits} is outside 1..32
     */
    public Variable {
        if (bits < 1 || bits > MAX_BITS)
            throw new IllegalArgumentException("bits must be in 1.." + MAX_BITS + ", got " + bits);
        if (!Double.isFinite(lower)) throw new IllegalArgumentException("lower must be a finite number, got " + lower);
        if (!Double.isFinite(upper)) throw new IllegalArgumentException("upper must be a finite number, got " + upper);
    }

    /**
     * The value that the field's lowest code decodes to; above {@link #upper()} when the
     * variable maps its field the other way round.
     *
     * @return the lower bound, a finite number
     */
    @Override
    public double lower() {
        return lower;
    }

    /**
     * The value that the field's highest code decodes to.
     *
     * @return the upper bound, a finite number
     */
    @Override
    public double upper() {
        return upper;
    }

    /**
     * The width of the variable's field in the chromosome: the variable takes 2^bits values,
     * evenly spaced from {@link #lower()} to {@link #upper()}.
     *
     * @return the bits, 1 to 32
     */
    @Override
    public int bits() {
        return bits;
    }
}
