package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;

import java.util.Locale;

/**
 * The standard workload W through the kit, on the seed's stream (the kit's default), with an
 * objective that also hashes every design value it is sent, in order: the kit's contender in
 * the whole-process comparison with {@link PlainGA}, whose hash it must equal.
 *
 * Usage: KitW [seed=1] [island threads=the kit's default] prints the best value, the
 * evaluations and the design hash.
 */
public final class KitW {
    private KitW() {
    }

    /** Rastrigin, hashing each design as {@link PlainGA} does. */
    static final class HashingRastrigin implements DesignObjective {
        long hash;

        @Override
        public double evaluate(double[] x) {
            for (double v : x) hash = hash * 31 + Double.doubleToRawLongBits(v);
            return W.rastrigin(x);
        }
    }

    static Optimizer.Builder workload(DesignObjective objective, long seed) {
        return Optimizer.minimizing(Problem.of(W.VARIABLES, W.LOWER, W.UPPER, W.BITS), objective).islands(W.ISLANDS)
                .populationSize(W.POPULATION).generations(W.GENERATIONS).crossoverRate(W.CROSSOVER_RATE)
                .mutationRate(W.MUTATION_RATE).migrationRate(W.MIGRATION_RATE).migrationInterval(W.MIGRATION_INTERVAL)
                .eliteSize(W.ELITE).relativeTournamentSize(W.RELATIVE_TOURNAMENT_SIZE).seed(seed)
                // One stage: the library's own run of W, which PlainGA repeats.
                .singleStage();
    }

    public static void main(String[] args) {
        long seed = args.length > 0 ? Long.parseLong(args[0]) : 1;
        HashingRastrigin objective = new HashingRastrigin();
        Optimizer.Builder builder = workload(objective, seed);
        if (args.length > 1) builder.islandThreads(Integer.parseInt(args[1]));
        Result result = builder.run();
        System.out.printf(Locale.ROOT, "kit: seed %d, best value %s after %d evaluations, design hash %016x%n", seed,
                result.bestValue(), result.evaluations(), objective.hash);
    }
}
