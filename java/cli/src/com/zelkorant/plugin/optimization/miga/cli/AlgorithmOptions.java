package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.ZoomSchedule;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** The algorithm's settings: the islands, the stages, the genetic operators, the seed and the threads. */
final class AlgorithmOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--islands", paramLabel = "N", defaultValue = "10",
            description = "Islands (default: ${DEFAULT-VALUE}).")
    int islands;

    @Option(names = "--population", paramLabel = "N", defaultValue = "50",
            description = "Individuals per island (default: ${DEFAULT-VALUE}).")
    int population;

    @Option(names = "--generations", paramLabel = "N", defaultValue = "200",
            description = "Generations, unless a stop rule ends the run first (default: ${DEFAULT-VALUE}).")
    int generations;

    @Option(names = "--stages", paramLabel = "P1,P2,...", converter = StagesOption.class, defaultValue = "auto",
            description = "Each stage's share of the generations, in percent: the first stage searches the whole "
                    + "domain, each later one the intervals narrowed around the best design so far; 100 is one "
                    + "stage, and auto the kit's strategy: 72,28 with the first stage going on while the best value "
                    + "is still falling fast, and one stage for fewer than " + Optimizer.STAGED_MINIMUM_GENERATIONS
                    + " generations (default: ${DEFAULT-VALUE}).")
    ZoomSchedule stages;

    @Option(names = "--crossover", paramLabel = "RATE", defaultValue = "1.0",
            description = "Chance that a pair of parents is crossed, 0 to 1 (default: ${DEFAULT-VALUE}).")
    double crossover;

    @Option(names = "--mutation", paramLabel = "RATE",
            description = "Chance that one bit flips, 0 to 1 (default: 2 / the bits of a design, dimensions x bits).")
    Double mutation;

    @Option(names = "--migration-rate", paramLabel = "RATE", defaultValue = "0.1",
            description = "Fraction of an island that emigrates at a migration, 0 to 1 (default: ${DEFAULT-VALUE}).")
    double migrationRate;

    @Option(names = "--migration-interval", paramLabel = "N", defaultValue = "5",
            description = "Generations between migrations (default: ${DEFAULT-VALUE}).")
    int migrationInterval;

    @Option(names = "--elite", paramLabel = "N", defaultValue = "2",
            description = "Elite archive per island; at most half the population is kept (default: ${DEFAULT-VALUE}).")
    int elite;

    @Option(names = "--tournament", paramLabel = "FRACTION", defaultValue = "0.1",
            description = "Tournament size as a fraction of the population, 0 to 1; at least one entrant, so a "
                    + "fraction that gives less (0 included) draws each parent at random (default: ${DEFAULT-VALUE}).")
    double tournament;

    @Option(names = "--seed", paramLabel = "N", defaultValue = "1",
            description = "Seed of the random stream; --runs uses this and the seeds after it (default: ${DEFAULT-VALUE}).")
    long seed;

    @Option(names = "--threads", paramLabel = "N", defaultValue = "1",
            description = "Threads that evaluate each generation, at most " + OptionChecks.MAX_THREADS
                    + "; the result does not depend on it (default: ${DEFAULT-VALUE}).")
    int threads;

    @Option(names = "--island-threads", paramLabel = "N",
            description = "Threads that evolve the islands of a run, at most " + OptionChecks.MAX_THREADS
                    + "; the result does not depend on it (default: the processors, at most --islands).")
    Integer islandThreads;

    /** Checks every setting of the algorithm against its range. */
    void validate() {
        OptionChecks.atLeast(commandSpec, "--islands", islands, 1);
        OptionChecks.atLeast(commandSpec, "--population", population, 1);
        OptionChecks.atLeast(commandSpec, "--generations", generations, 1);
        OptionChecks.fraction(commandSpec, "--crossover", crossover);
        if (mutation != null) OptionChecks.fraction(commandSpec, "--mutation", mutation);
        OptionChecks.fraction(commandSpec, "--migration-rate", migrationRate);
        OptionChecks.atLeast(commandSpec, "--migration-interval", migrationInterval, 1);
        OptionChecks.atLeast(commandSpec, "--elite", elite, 0);
        OptionChecks.fraction(commandSpec, "--tournament", tournament);
        OptionChecks.atLeast(commandSpec, "--threads", threads, 1);
        OptionChecks.atMost(commandSpec, "--threads", threads, OptionChecks.MAX_THREADS);
        if (islandThreads != null) {
            OptionChecks.atLeast(commandSpec, "--island-threads", islandThreads, 1);
            OptionChecks.atMost(commandSpec, "--island-threads", islandThreads, OptionChecks.MAX_THREADS);
        }
    }

    /** Puts the settings on a run's builder; the seed is the run's own. */
    // The stages and the island threads only where given: the kit's defaults otherwise.
    Optimizer.Builder apply(Optimizer.Builder builder, double mutationRate, long runSeed) {
        builder.islands(islands)
                .populationSize(population)
                .generations(generations)
                .crossoverRate(crossover)
                .mutationRate(mutationRate)
                .migrationRate(migrationRate)
                .migrationInterval(migrationInterval)
                .eliteSize(elite)
                .relativeTournamentSize(tournament)
                .seed(runSeed);
        if (stages != null) builder.zooming(stages);
        if (islandThreads != null) builder.islandThreads(islandThreads);
        return builder;
    }
}
