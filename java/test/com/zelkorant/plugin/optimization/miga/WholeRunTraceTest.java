package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import org.junit.jupiter.api.Test;

/**
 * One whole run small enough to follow by hand: two islands of two individuals, one variable
 * of two bits on [0, 3] (so the design is the Gray value of the genes: 00 -> 0, 01 -> 1,
 * 11 -> 2, 10 -> 3), an elite archive of one, tournaments of two, one migrant per island,
 * and two generations with a migration after the first. The host's fitness is the design
 * itself, so equal fitness means equal genes and no tie can make the run ambiguous.
 *
 * Every scripted draw says which operator consumes it. A draw below(n) picks floor(r * n):
 * for genes r < 0.5 gives 0 and r >= 0.5 gives 1. A mistake in any operator's order or
 * count of draws shifts the stream and changes the second batch, the draw count or both.
 */
class WholeRunTraceTest {

    private static final double[] STREAM = {
        // Initial populations, island 0: population[0] = 01, population[1] = 11,
        // immigrant 00, elite 10 (never evaluated), nextPopulation 00 and 00.
        0.2, 0.7, 0.7, 0.7, 0.2, 0.2, 0.7, 0.2, 0.2, 0.2, 0.2, 0.2,
        // Island 1: population[0] = 10, population[1] = 00, immigrant 11, elite 01,
        // nextPopulation 11 and 11.
        0.7, 0.2, 0.2, 0.2, 0.7, 0.7, 0.2, 0.7, 0.7, 0.7, 0.7, 0.7,
        // -- batch 1 sends [1, 2, 3, 0]. Island 0 ranks 11(2), 01(1); its archive becomes 11(2),
        // so the pool is [11, 01, 11]. Tournaments, below(3) per entrant:
        0.4, 0.7,   // place 0: entrants 1 (01) and 2 (11): 11 wins
        0.4, 0.5,   // place 1: entrants 1 and 1: 01
        // Island 1 ranks 10(3), 00(0); archive 10(3); pool [10, 00, 10].
        0.5, 0.6,   // place 0: entrants 1 and 1: 00
        0.1, 0.35,  // place 1: entrants 0 (10) and 1 (00): 10 wins
        // Migration. The ring of two islands starts as order [1, 0]; each pass needs two
        // accepted exchanges, below(2) twice per attempt; only u == v is accepted.
        0.3, 0.8,   // pass 1: u 0, v 1: rejected
        0.9, 0.6,   // u 1, v 1: accepted
        0.1, 0.2,   // u 0, v 0: accepted
        0.7, 0.4,   // pass 2: u 1, v 0: rejected
        0.2, 0.3,   // u 0, v 0: accepted
        0.55, 0.95, // u 1, v 1: accepted
        0.2,        // emigration shuffle of island 0, below(2) = 0: [01, 11]; 11 goes to island 1
        0.6,        // emigration shuffle of island 1, below(2) = 1: [00, 10]; 10 goes to island 0
        // Island 0's turn: [01] + immigrant 10.
        0.9,        // immigration shuffle, below(2) = 1: [01, 10]
        0.3,        // crossover of pair (0, 1): 0.3 < 0.5, crossed
        0.1,        // bitOrder shuffle, below(2) = 0: [1, 0]; cut points 0 and 1 exchange bit 0: [11, 00]
        0.8, 0.1,   // mutation of individual 0: bit 1 flips (0.1 < 0.25): 10
        0.25, 0.6,  // individual 1: a draw equal to the rate does not flip: 00
        // Island 1's turn: [00] + immigrant 11.
        0.3,        // immigration shuffle, below(2) = 0: [11, 00]
        0.5,        // crossover: 0.5 is not below 0.5, so the pair is not crossed and bitOrder stays
        0.9, 0.9,   // mutation of individual 0: 11
        0.0, 0.7,   // individual 1: bit 0 flips: 10
        // -- batch 2 sends [3, 0, 2, 3]. The last generation is ranked and selected, and then
        // the run ends: four tournament draws per island, nothing after them.
        0.0, 0.0, 0.0, 0.0,
        0.0, 0.0, 0.0, 0.0,
    };

    @Test
    void everyHostCallOfATwoGenerationRunIsTheOneTheOperatorsDictate() {
        RecordingHost host = new RecordingHost(number -> STREAM[number - 1], (generation, designs) -> designs.clone());

        double[] best = host.executeMIGA(1, new double[] {0.0}, new double[] {3.0}, new int[] {2},
                2, 2, 0.5, 0.25, 0.5, 1, 2, 1, 1.0);

        List<RecordingHost.Call> batches = host.batches();
        assertEquals(2, batches.size());
        assertArrayEquals(new double[] {1, 2, 3, 0}, batches.get(0).designs);
        assertArrayEquals(new double[] {3, 0, 2, 3}, batches.get(1).designs);
        assertEquals(24, host.drawsBeforeBatch(0), "initial populations");
        assertEquals(24 + 35, host.drawsBeforeBatch(1), "selection, migration, crossover and mutation");
        assertEquals(STREAM.length, host.drawCount(), "the last generation's selection, then nothing");
        assertEquals(host.drawCount() + 2, host.log().size());
        assertArrayEquals(new double[] {3.0}, best);
    }
}
