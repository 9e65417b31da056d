package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * Many calls in one JVM and one very long call. Both run under -Xcheck:jni, where any JNI
 * warning fails the test, so a local reference that piles up during a call shows there;
 * memory that piles up from call to call shows in the resident set.
 */
class SoakTest {

    /**
     * After 1,000 calls of warm-up, 10,000 calls in a JVM with a fixed, pre-touched heap leave
     * the resident set within 16 MB of where it was. A call that left its engine behind (its
     * design buffer alone is 32 kB) or its three borrowed arrays (10 kB) would add at least
     * 60 MB; one that kept a Java array alive through a global reference would exhaust the
     * 96 MB heap and end the child with OutOfMemoryError. Local references cannot pile up from
     * call to call (the JVM frees them when the native method returns); within a call,
     * -Xcheck:jni reports them.
     */
    @Test
    void tenThousandCallsCompletedAndAbortedLeaveTheResidentMemoryFlat() throws Exception {
        List<String> out = ChildJvm.run(SoakMain.class,
                List.of("-Xms96m", "-Xmx96m", "-XX:+AlwaysPreTouch", "-XX:+UseSerialGC"), "1000", "10000");

        String[] resident = out.get(0).split(" ");
        assertEquals("RESIDENT", resident[0], "child output: " + out);
        assertEquals("CALLS 10000 6250 3750", out.get(1), "completed and aborted calls");
        long growth = Long.parseLong(resident[2]) - Long.parseLong(resident[1]);
        System.out.println("soak: 10000 calls, resident set " + resident[1] + " kB -> " + resident[2]
                + " kB, growth " + growth + " kB");
        assertTrue(growth < 16 * 1024, "resident set grew by " + growth + " kB over 10,000 calls");
    }

    /**
     * One call of 20 million draws or more: a local reference left behind by a draw or an
     * evaluation would pile up and draw a JNI warning, which fails the suite.
     */
    @Test
    @Tag("long")
    void aCallOfTwentyMillionDrawsCompletes() {
        // Per generation: 2 x 100 x 120 mutation draws, 2 x 50 crossover decisions with their
        // shuffles, 2 x 100 x 5 tournament draws, and a migration every tenth generation.
        RunArgs args = RunArgs.of(-1.0, 1.0, 30, 30, 30, 30).population(100).islands(2).elite(2)
                .migration(0.1, 10).generations(700).tournament(0.05).crossover(0.9).mutation(0.01);
        SoakMain.LeanHost host = SoakMain.LeanHost.completing(20_000_000L, args.variableCount);

        double[] result = args.runOn(host);

        assertTrue(host.draws >= 20_000_000L, "draws: " + host.draws);
        assertEquals(args.generationCount, host.generations);
        double fitness = 0.0;
        for (double x : result) {
            fitness -= x * x;
        }
        assertEquals(host.bestFitness, fitness, "the result is the best design the host scored");
    }
}
