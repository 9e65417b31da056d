package com.zelkorant.plugin.optimization.miga;

/**
 * The kit's random stream: SplitMix64, a 64-bit generator whose whole state is one long that
 * advances by the constant 0x9E3779B97F4A7C15 per draw, followed by a fixed mixing function.
 * It uses only long arithmetic, so a seed gives the same numbers on every machine and JDK.
 * Not thread-safe: a run owns its own stream.
 */
public final class SplitMix64 {
    private long state;

    /**
     * A stream that starts from {@code seed}.
     *
     * @param seed the initial state
     */
    public SplitMix64(long seed) {
        this.state = seed;
    }

    /**
     * The next 64 random bits.
     *
     * @return the bits
     */
    public long next() {
        long z = (state += 0x9E3779B97F4A7C15L);
        z = (z ^ (z >>> 30)) * 0xBF58476D1CE4E5B9L;
        z = (z ^ (z >>> 27)) * 0x94D049BB133111EBL;
        return z ^ (z >>> 31);
    }

    /**
     * A double in [0, 1): the top 53 bits of {@link #next()}, scaled by 2^-53.
     *
     * @return the number
     */
    public double nextDouble() {
        return (next() >>> 11) * 0x1.0p-53;
    }
}
