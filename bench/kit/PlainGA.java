package com.zelkorant.plugin.optimization.miga.bench;

import java.util.Locale;
import java.util.SplittableRandom;

/**
 * A plain Java genetic algorithm of the standard workload W, the yardstick of the kit's whole
 * process: the engine's search step for step (Gray-coded bit strings, elite archive,
 * tournaments over population and archive, two-point crossover, bit-flip mutation, migration
 * along a random ring) on {@link SplittableRandom}, whose {@code nextDouble()} from a seed is
 * the kit's SplitMix64 stream. Equal fitness values are ordered as the engine's sort orders
 * them (the introsort of GCC's standard library, reproduced below), so for one seed it draws
 * the same numbers, evaluates the same designs in the same order and finds the same best: its
 * {@link W#designHash} equals the kit's for the same seed. Everything is allocated before the
 * first generation; the objective is {@link W#rastrigin}.
 *
 * Usage: PlainGA [seed=1] prints the best value, the evaluations and the design hash.
 */
public final class PlainGA {
    /** One member of a population: its genes, one byte a bit, and its fitness (larger is better). */
    static final class Individual {
        final byte[] genes;
        double fitness = -Double.MAX_VALUE;

        Individual(int length) {
            genes = new byte[length];
        }

        void copyFrom(Individual other) {
            System.arraycopy(other.genes, 0, genes, 0, genes.length);
            fitness = other.fitness;
        }
    }

    private static final int LENGTH = W.VARIABLES * W.BITS;
    private static final int MIGRANTS = (int) (W.POPULATION * W.MIGRATION_RATE);
    private static final int RESIDENTS = W.POPULATION - MIGRANTS;
    private static final int TOURNAMENT = (int) (W.POPULATION * W.RELATIVE_TOURNAMENT_SIZE);
    private static final double RESOLUTION = (W.UPPER - W.LOWER) / (Math.scalb(1.0, W.BITS) - 1.0);

    private final SplittableRandom random;
    private final Individual[][] population = new Individual[W.ISLANDS][];
    private final Individual[][] next = new Individual[W.ISLANDS][];
    private final Individual[][] immigrants = new Individual[W.ISLANDS][];
    private final Individual[][] elite = new Individual[W.ISLANDS][];
    private final Individual[][] candidates = new Individual[W.ISLANDS][];
    private final int[][] bitOrder = new int[W.ISLANDS][LENGTH];
    private final int[] cuts = new int[2];
    private final int[] order = new int[W.ISLANDS];
    private final int[] destination = new int[W.ISLANDS];
    private final double[] design = new double[W.VARIABLES];
    private final double[] bestDesign = new double[W.VARIABLES];
    private final Individual best = new Individual(LENGTH);
    private double bestValue = Double.NaN;
    private long designHash;
    private long evaluations;

    PlainGA(long seed) {
        random = new SplittableRandom(seed);
        for (int i = 0; i < W.ISLANDS; i++) {
            population[i] = individuals(W.POPULATION);
            immigrants[i] = individuals(MIGRANTS);
            elite[i] = individuals(W.ELITE);
            next[i] = individuals(W.POPULATION);
            candidates[i] = individuals(2 * W.ELITE);
            for (int b = 0; b < LENGTH; b++) bitOrder[i][b] = b;
        }
    }

    private static Individual[] individuals(int count) {
        Individual[] result = new Individual[count];
        for (int k = 0; k < count; k++) result[k] = new Individual(LENGTH);
        return result;
    }

    private int below(int n) {
        return (int) (random.nextDouble() * n);
    }

    private void shuffle(Object[] a) {
        for (int k = 1; k < a.length; k++) {
            int j = below(k + 1);
            Object t = a[k];
            a[k] = a[j];
            a[j] = t;
        }
    }

    private void shuffle(int[] a) {
        for (int k = 1; k < a.length; k++) {
            int j = below(k + 1);
            int t = a[k];
            a[k] = a[j];
            a[j] = t;
        }
    }

    void run() {
        for (int i = 0; i < W.ISLANDS; i++)
            for (Individual[] container : new Individual[][] {population[i], immigrants[i], elite[i], next[i]})
                for (Individual individual : container)
                    for (int b = 0; b < LENGTH; b++) individual.genes[b] = (byte) below(2);
        for (int generation = 1;; generation++) {
            evaluateAll();
            for (int i = 0; i < W.ISLANDS; i++) {
                Individual islandBest = rankAndKeepElite(i);
                if (islandBest.fitness > best.fitness) best.copyFrom(islandBest);
                select(i);
                Individual[] swap = population[i];
                population[i] = next[i];
                next[i] = swap;
            }
            if (generation == W.GENERATIONS) break;
            boolean migrating = generation % W.MIGRATION_INTERVAL == 0;
            if (migrating) migrate();
            for (int i = 0; i < W.ISLANDS; i++) {
                if (migrating) {
                    for (int m = 0; m < MIGRANTS; m++) population[i][RESIDENTS + m].copyFrom(immigrants[i][m]);
                    shuffle(population[i]);
                }
                crossover(population[i], bitOrder[i]);
                for (Individual individual : population[i])
                    for (int b = 0; b < LENGTH; b++)
                        if (random.nextDouble() < W.MUTATION_RATE) individual.genes[b] ^= 1;
            }
        }
        decode(best, bestDesign);
    }

    private void evaluateAll() {
        for (int i = 0; i < W.ISLANDS; i++) {
            for (Individual individual : population[i]) {
                decode(individual, design);
                for (double v : design) designHash = designHash * 31 + Double.doubleToRawLongBits(v);
                double value = W.rastrigin(design);
                evaluations++;
                if (Double.isNaN(bestValue) || value < bestValue) bestValue = value;
                individual.fitness = -value;
            }
        }
    }

    private static void decode(Individual individual, double[] into) {
        for (int v = 0, field = 0; v < W.VARIABLES; v++, field += W.BITS) {
            long binary = 0;
            int bit = 0;
            for (int k = 0; k < W.BITS; k++) {
                bit ^= individual.genes[field + k] != 0 ? 1 : 0;
                binary = (binary << 1) | bit;
            }
            into[v] = binary * RESOLUTION + W.LOWER;
        }
    }

    private Individual rankAndKeepElite(int i) {
        EngineSort.sort(population[i]);
        Individual[] archive = elite[i];
        Individual[] merged = candidates[i];
        for (int e = 0; e < W.ELITE; e++) {
            merged[e].copyFrom(archive[e]);
            merged[W.ELITE + e].copyFrom(population[i][e]);
        }
        EngineSort.sort(merged);
        for (int e = 0; e < W.ELITE; e++) archive[e].copyFrom(merged[e]);
        return archive[0];
    }

    private void select(int i) {
        int pool = W.POPULATION + W.ELITE;
        for (Individual place : next[i]) {
            Individual winner = member(i, below(pool));
            for (int entrant = 1; entrant < TOURNAMENT; entrant++) {
                Individual challenger = member(i, below(pool));
                if (challenger.fitness > winner.fitness) winner = challenger;
            }
            place.copyFrom(winner);
        }
    }

    private Individual member(int i, int k) {
        return k < W.POPULATION ? population[i][k] : elite[i][k - W.POPULATION];
    }

    private void crossover(Individual[] members, int[] bits) {
        int half = members.length / 2;
        for (int p = 0; p < half; p++) {
            if (!(random.nextDouble() < W.CROSSOVER_RATE)) continue;
            shuffle(bits);
            cuts[0] = Math.min(bits[0], bits[1]);
            cuts[1] = Math.max(bits[0], bits[1]);
            byte[] first = members[p].genes;
            byte[] second = members[p + half].genes;
            for (int b = cuts[0]; b < cuts[1]; b++) {
                byte t = first[b];
                first[b] = second[b];
                second[b] = t;
            }
        }
    }

    private void migrate() {
        for (int j = 0; j < W.ISLANDS; j++) order[j] = (j + 1) % W.ISLANDS;
        scramble();
        scramble();
        for (int j = 0; j < W.ISLANDS; j++) {
            shuffle(population[j]);
            Individual[] arriving = immigrants[destination[j]];
            for (int m = 0; m < MIGRANTS; m++) arriving[m].copyFrom(population[j][RESIDENTS + m]);
        }
    }

    /** As many accepted exchanges as there are islands; an exchange that makes a fixed point is redrawn. */
    private void scramble() {
        for (int accepted = 0; accepted < W.ISLANDS;) {
            int u = below(W.ISLANDS);
            int v = below(W.ISLANDS);
            if (order[u] == v || order[v] == u) continue;
            int t = order[u];
            order[u] = order[v];
            order[v] = t;
            accepted++;
        }
        for (int j = 0; j < W.ISLANDS; j++) destination[order[j]] = order[(j + 1) % W.ISLANDS];
    }

    public static void main(String[] args) {
        long seed = args.length > 0 ? Long.parseLong(args[0]) : 1;
        PlainGA ga = new PlainGA(seed);
        ga.run();
        System.out.printf(Locale.ROOT, "plain GA: seed %d, best value %s after %d evaluations, design hash %016x%n", seed,
                ga.bestValue, ga.evaluations, ga.designHash);
    }
}
