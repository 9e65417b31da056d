package com.zelkorant.plugin.optimization.miga;

/**
 * One design variable: its bounds and the number of bits that encode it. The optimiser maps
 * the variable's Gray-decoded bit field linearly onto {@code [lower, upper]}. The values are
 * checked by the library when a run starts (bits 0 to 32), not here.
 */
public record Variable(double lower, double upper, int bits) {
}
