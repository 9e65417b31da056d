package com.zelkorant.plugin.optimization.miga;

import static com.zelkorant.plugin.optimization.miga.Checks.assertResultIsBestSent;
import static com.zelkorant.plugin.optimization.miga.Checks.design;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.List;
import java.util.SplittableRandom;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The host calls of the initial populations and of the first generation: which draw becomes
 * which gene, how the designs of all islands travel in one batch, how a field decodes, and which
 * design a one-generation run returns.
 */
class FirstGenerationTest {

    /** Host values that an integer draw below 2 turns into gene 0 and gene 1. */
    private static final double[] GENE_0 = {0.0, 0.25, 0.49999999999999994};
    private static final double[] GENE_1 = {0.5, 0.75, 0.9999999999999999};

    /** A stream that makes draw k (from 1) the gene genes[k-1], using all values of a class. */
    private static double[] drawsForGenes(int[] genes) {
        double[] values = new double[genes.length];
        for (int i = 0; i < genes.length; i++) {
            values[i] = (genes[i] == 0 ? GENE_0 : GENE_1)[i % 3];
        }
        return values;
    }

    private static int[] genes(String bits) {
        String digits = bits.replace(" ", "");
        int[] genes = new int[digits.length()];
        for (int i = 0; i < genes.length; i++) {
            genes[i] = digits.charAt(i) - '0';
        }
        return genes;
    }

    /** Two islands, P = 4, one migrant, an archive of two, three genes: 33 draws per island. */
    private static RunArgs twoIslandExample() {
        return RunArgs.of(0.0, 7.0, 3).population(4).islands(2).migration(0.25, 100).elite(2);
    }

    @Test
    void initialPopulationsAreDrawnIslandByIslandContainerByContainerGeneByGene() {
        RunArgs args = twoIslandExample().tournament(0.5).generations(1);
        assertEquals(1, args.migrantCount());
        assertEquals(66, args.initialDraws());

        // Island 0's population takes draws 1-12 and island 1's draws 34-45; the other draws
        // (immigrant, archive and next-population individuals) get a pattern of their own.
        int[] genes = new int[66];
        SplittableRandom filler = new SplittableRandom(2024);
        for (int i = 0; i < genes.length; i++) {
            genes[i] = filler.nextInt(2);
        }
        System.arraycopy(genes("111 011 100 000"), 0, genes, 0, 12);
        System.arraycopy(genes("010 101 001 110"), 0, genes, 33, 12);
        RecordingHost host = new RecordingHost(RecordingHost.sequence(drawsForGenes(genes), 0.3),
                RecordingHost.fixed(1, 2, 3, 4, 5, 6, 7, 8));

        double[] result = args.runOn(host);

        List<RecordingHost.Call> log = host.log();
        assertEquals(66 + 1 + args.selectionDraws(), log.size(), "host calls");
        for (int i = 0; i < 66; i++) {
            assertTrue(log.get(i).isDraw(), "call " + i + " is a draw");
        }
        RecordingHost.Call batch = log.get(66);
        assertTrue(batch.isBatch(), "call 66 is the first evaluation");
        // Gray 111, 011, 100, 000 decode to 5, 2, 7, 0; 010, 101, 001, 110 to 3, 6, 1, 4.
        assertArrayEquals(new double[] {5, 2, 7, 0, 3, 6, 1, 4}, batch.designs);
        for (int i = 67; i < log.size(); i++) {
            assertTrue(log.get(i).isDraw(), "call " + i + " is a selection draw");
        }
        assertArrayEquals(new double[] {4.0}, result, "design of the largest fitness (8, index 7)");
    }

    @Test
    void archiveMembersAreDrawnAfterTheImmigrantAndBeforeTheNextPopulation() {
        // Island 0's population gets -Infinity, which ranks below the never-evaluated archive
        // members (-Double.MAX_VALUE); tournaments of one entrant then pick pool positions 4 and 5,
        // the archive copies, so the second generation sends island 0's archive members, drawn
        // from draws 16-18 and 19-21. Crossover and mutation at rate 0 change no gene, and no
        // migration happens before generation 100.
        RunArgs args = twoIslandExample().tournament(0.25).generations(2).crossover(0.0).mutation(0.0);
        assertEquals(1, args.tournamentSize());
        int[] genes = new int[66];
        System.arraycopy(genes("101 010"), 0, genes, 15, 6); // Gray 101 = 6, Gray 010 = 3
        double[] head = Arrays.copyOf(drawsForGenes(genes), 74);
        double[] picks = {0.7, 0.9, 0.7, 0.9}; // below(6): 4, 5, 4, 5
        System.arraycopy(picks, 0, head, 66, 4);
        Arrays.fill(head, 70, 74, 0.1);
        RecordingHost host = new RecordingHost(RecordingHost.sequence(head, 0.99), (g, designs) -> g == 1
                ? new double[] {Double.NEGATIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NEGATIVE_INFINITY,
                        Double.NEGATIVE_INFINITY, 1, 1, 1, 1}
                : new double[8]);

        double[] result = args.runOn(host);

        List<RecordingHost.Call> batches = host.batches();
        assertEquals(2, batches.size());
        assertEquals(66, host.drawsBeforeBatch(0));
        assertArrayEquals(new double[] {0, 0, 0, 0, 0, 0, 0, 0}, batches.get(0).designs);
        double[] island0 = Arrays.copyOfRange(batches.get(1).designs, 0, 4);
        Arrays.sort(island0);
        assertArrayEquals(new double[] {3, 3, 6, 6}, island0, "island 0's second generation");
        assertArrayEquals(new double[] {0.0}, result);
    }

    static Stream<Arguments> batchWinners() {
        double[] others = new double[6];
        return Stream.of(
                Arguments.of("only index 4 is large", fitness(others, 4, 10.0), 4),
                Arguments.of("tie between island 0 and island 1 keeps island 0's", fitness(fitness(others, 1, 10.0), 4, 10.0), 1),
                Arguments.of("NaN never becomes the best", fitness(fitness(others, 0, Double.NaN), 4, 5.0), 4),
                Arguments.of("+Infinity is a fitness like any other", fitness(fitness(others, 3, Double.POSITIVE_INFINITY), 4, 10.0), 3),
                Arguments.of("only one value above -Double.MAX_VALUE",
                        fitness(filled(Double.NEGATIVE_INFINITY), 5, -1e308), 5));
    }

    private static double[] fitness(double[] base, int index, double value) {
        double[] f = base.clone();
        f[index] = value;
        return f;
    }

    private static double[] filled(double value) {
        double[] f = new double[6];
        Arrays.fill(f, value);
        return f;
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("batchWinners")
    void batchHoldsIslandAfterIslandAndFitnessIndexSelectsTheDesign(String name, double[] fitness, int winner) {
        // Two islands of three, two variables of 3 bits, no archive and no migrants: each island
        // makes 36 draws, its population's genes first (draws 1-18 and 37-54).
        RunArgs args = RunArgs.of(-1.0, 1.0, 3, 3).population(3).islands(2).tournament(1.0 / 3).generations(1);
        assertEquals(72, args.initialDraws());
        String[] individuals = {"000 001", "010 011", "100 101", "110 111", "001 000", "011 010"};
        int[] genes = new int[72];
        double[] expected = new double[12];
        for (int k = 0; k < 6; k++) {
            int[] chromosome = genes(individuals[k]);
            System.arraycopy(chromosome, 0, genes, (k / 3) * 36 + (k % 3) * 6, 6);
            System.arraycopy(Checks.decode(chromosome, 0, args), 0, expected, 2 * k, 2);
        }
        RecordingHost host = new RecordingHost(RecordingHost.sequence(drawsForGenes(genes), 0.0),
                RecordingHost.fixed(fitness));

        double[] result = args.runOn(host);

        assertArrayEquals(expected, host.batches().get(0).designs, "island 0's three designs, then island 1's");
        assertArrayEquals(design(expected, winner, 2), result);
    }

    static Stream<Arguments> decodings() {
        return Stream.of(
                Arguments.of(new int[] {3, 2}, new double[] {1, 0}, new double[] {5, 3}, "110 10",
                        new double[] {3.2857142857142856, 3.0}),
                Arguments.of(new int[] {3, 2}, new double[] {1, 0}, new double[] {5, 3}, "100 10",
                        new double[] {5.0, 3.0}),
                Arguments.of(new int[] {3, 2}, new double[] {1, 0}, new double[] {5, 3}, "000 00",
                        new double[] {1.0, 0.0}),
                Arguments.of(new int[] {3, 2}, new double[] {1, 0}, new double[] {5, 3}, "001 01",
                        new double[] {1.5714285714285714, 1.0}),
                Arguments.of(new int[] {0, 2}, new double[] {1, 0}, new double[] {5, 3}, "10",
                        new double[] {Double.NaN, 3.0}),
                Arguments.of(new int[] {1, 1}, new double[] {-2, 5}, new double[] {2, -5}, "1 0",
                        new double[] {2.0, 5.0}),
                Arguments.of(new int[] {32}, new double[] {0}, new double[] {1}, "1" + "0".repeat(31), null),
                Arguments.of(new int[] {32}, new double[] {-10}, new double[] {10}, "1".repeat(32), null),
                Arguments.of(new int[] {32, 4}, new double[] {0, 0}, new double[] {1, 15}, "0".repeat(31) + "1" + "0111", null));
    }

    @ParameterizedTest(name = "bits {0}, genes {3}")
    @MethodSource("decodings")
    void aFieldDecodesAsGrayCodeOntoItsBounds(int[] bits, double[] lower, double[] upper, String geneText,
            double[] expected) {
        RunArgs args = RunArgs.of(0, 0, bits).bounds(lower, upper).population(1).islands(1).tournament(1.0)
                .generations(1);
        int[] genes = genes(geneText);
        assertEquals(genes.length, args.chromosomeLength());
        double[] want = expected != null ? expected : Checks.decode(genes, 0, args);
        if (expected != null) {
            assertArrayEquals(expected, Checks.decode(genes, 0, args), "the test's own decoder");
        }
        RecordingHost host = new RecordingHost(RecordingHost.sequence(drawsForGenes(genes), 0.0),
                RecordingHost.fixed(1.0));

        double[] result = args.runOn(host);

        assertArrayEquals(want, host.batches().get(0).designs, "design sent to the host");
        assertArrayEquals(want, result, "design returned");
    }

    static Stream<RunArgs> oneGenerationRuns() {
        return Stream.of(
                RunArgs.of(-3, 4, 8).islands(1).population(1).tournament(1.0),
                RunArgs.of(-3, 4, 5, 7).islands(3).population(5).elite(2).migration(0.4, 100).tournament(0.6),
                RunArgs.of(-3, 4, 1, 16, 32).islands(2).population(10).elite(3).migration(0.29, 100).tournament(2.5),
                RunArgs.of(-3, 4, 6, 6).islands(2).population(6).tournament(0.05),
                RunArgs.of(-3, 4, 10, 10).islands(1).population(100).elite(1).migration(0.29, 100).tournament(0.1),
                RunArgs.of(-3, 4, 12).islands(4).population(7).elite(4).migration(1.0, 100).tournament(1.0));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("oneGenerationRuns")
    void oneGenerationIsInitialDrawsOneBatchSelectionDrawsAndTheBestDesign(RunArgs args) {
        args.generations(1);
        RecordingHost host = new RecordingHost(RecordingHost.seeded(args.toString().hashCode()),
                RecordingHost.perDesign(args.variableCount, RecordingHost::negativeSphere));

        double[] result = args.runOn(host);

        List<RecordingHost.Call> log = host.log();
        int initial = args.initialDraws();
        assertEquals(initial + 1 + args.selectionDraws(), log.size(), "host calls");
        assertEquals(1, host.batchCount());
        assertEquals(initial, host.drawsBeforeBatch(0), "draws before the evaluation");
        assertEquals(args.variableCount * args.designCount(), host.batches().get(0).designs.length);
        assertResultIsBestSent(host, result, args.variableCount, args.designCount());
    }
}
