package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

class SplitMix64Test {
    @Test
    void matchesTheGeneratorsPublishedOutputs() {
        // The first outputs of SplitMix64 from seed 0, as every implementation of it gives them.
        SplitMix64 random = new SplitMix64(0);
        assertEquals(0xE220A8397B1DCDAFL, random.next());
        assertEquals(0x6E789E6AA1B965F4L, random.next());
        assertEquals(0x06C45D188009454FL, random.next());
        assertEquals(0x910A2DEC89025CC1L, new SplitMix64(1).next());
    }

    @Test
    void doublesAreTheTop53BitsAndStayBelowOne() {
        assertEquals(0xE4D971771B652C20L >>> 11, (long) (new SplitMix64(-1).nextDouble() * 0x1.0p53));
        SplitMix64 random = new SplitMix64(42);
        for (int i = 0; i < 100_000; i++) {
            double value = random.nextDouble();
            assertTrue(value >= 0 && value < 1, "draw " + i + " was " + value);
        }
    }
}
