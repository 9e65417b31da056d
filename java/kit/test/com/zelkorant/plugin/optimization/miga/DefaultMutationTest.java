package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import org.junit.jupiter.api.Test;

/** The builder's default mutation rate: two flipped bits per chromosome, and what reaches the library. */
class DefaultMutationTest {
    @Test
    void aRunWithoutAMutationRateFlipsTwoBitsPerChromosome() {
        int length = Runs.PROBLEM.chromosomeLength();
        String byDefault = Runs.fingerprint(Runs.small(Runs::shiftedSphere).run());
        assertEquals(byDefault, Runs.fingerprint(Runs.small(Runs::shiftedSphere).mutationRate(2.0 / length).run()));
        assertNotEquals(byDefault, Runs.fingerprint(Runs.small(Runs::shiftedSphere).mutationRate(1.0 / length).run()));
    }

    @Test
    void theDefaultIsAProbabilityWhateverTheChromosome() {
        assertEquals(2.0 / 48, Optimizer.defaultMutationRate(Problem.of(3, 0, 1, 16)));
        assertEquals(1.0, Optimizer.defaultMutationRate(Problem.of(2, 0, 1, 1)));
        assertEquals(1.0, Optimizer.defaultMutationRate(Problem.of(1, 0, 1, 1)));
    }
}
