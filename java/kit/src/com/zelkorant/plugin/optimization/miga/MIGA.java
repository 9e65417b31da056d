package com.zelkorant.plugin.optimization.miga;

import java.nio.ByteBuffer;

/**
 * The kit's host class for the native optimiser. The library's native methods are bound to
 * this class by name, and the library calls back into its methods on the thread that called
 * it: {@code evaluateGeneration}, answered by the run's objective, and, for
 * {@link #executeMIGA} only, {@code randomNumber}, answered from the run's own stream (see
 * {@link Optimizer.Builder#random}). {@link #executeMIGASeeded} draws the {@link SplitMix64}
 * stream of its seed inside the library and makes no call per draw, and
 * {@link #executeMIGASeededParallel} does so on several threads. Instances are made by
 * {@link Optimizer#run()}, one per run.
 */
public final class MIGA {
    static {
        NativeLibrary.load();
    }

    private final Run run;

    MIGA(Run run) {
        this.run = run;
    }

    /** Does nothing; present because the library implements it. */
    public native void initialize();

    /**
     * One complete optimisation: returns the best design, or throws what a callback threw.
     * The library checks every argument before it calls back.
     *
     * @param variableCount          design variables
     * @param lowerBounds            each variable's lower bound
     * @param upperBounds            each variable's upper bound
     * @param bitsPerVariable        each variable's bits, 0 to 32
     * @param populationSize         individuals per island
     * @param islandCount            islands
     * @param crossoverRate          chance that a pair is crossed
     * @param mutationRate           chance that one bit flips
     * @param migrationRate          fraction of an island that emigrates at a migration
     * @param migrationInterval      generations between migrations
     * @param generationCount        generations, each evaluated once
     * @param eliteSize              elite archive per island
     * @param relativeTournamentSize tournament entrants as a fraction of the population
     * @return the best design the run evaluated, {@code variableCount} values
     */
    public native double[] executeMIGA(int variableCount, double[] lowerBounds, double[] upperBounds,
            int[] bitsPerVariable, int populationSize, int islandCount, double crossoverRate, double mutationRate,
            double migrationRate, int migrationInterval, int generationCount, int eliteSize,
            double relativeTournamentSize);

    /**
     * {@link #executeMIGA} with the random numbers drawn in the library: the doubles of
     * {@code new SplitMix64(seed).nextDouble()}, bit for bit, so the run is the one that
     * executeMIGA makes with that stream. The library also reads the first 32-bit word (native
     * byte order) of {@code stopFlag}, a direct buffer or null, every few thousand draws and
     * before each evaluation; once it is not 0 the run ends and this method throws
     * {@link java.util.concurrent.CancellationException}. After the last generation's
     * evaluation the word is no longer read.
     *
     * @param seed                   the seed of the SplitMix64 stream
     * @param stopFlag               a direct buffer whose first word stops the run once not 0, or null
     * @param variableCount          design variables
     * @param lowerBounds            each variable's lower bound
     * @param upperBounds            each variable's upper bound
     * @param bitsPerVariable        each variable's bits, 0 to 32
     * @param populationSize         individuals per island
     * @param islandCount            islands
     * @param crossoverRate          chance that a pair is crossed
     * @param mutationRate           chance that one bit flips
     * @param migrationRate          fraction of an island that emigrates at a migration
     * @param migrationInterval      generations between migrations
     * @param generationCount        generations, each evaluated once
     * @param eliteSize              elite archive per island
     * @param relativeTournamentSize tournament entrants as a fraction of the population
     * @return the best design the run evaluated, {@code variableCount} values
     */
    public native double[] executeMIGASeeded(long seed, ByteBuffer stopFlag, int variableCount, double[] lowerBounds,
            double[] upperBounds, int[] bitsPerVariable, int populationSize, int islandCount, double crossoverRate,
            double mutationRate, double migrationRate, int migrationInterval, int generationCount, int eliteSize,
            double relativeTournamentSize);

    /**
     * {@link #executeMIGASeeded} with the islands evolved on up to {@code threads} threads: the
     * calling thread and threads of the library's own, at each step as many as this run's fair
     * part of the process's budget of such threads allows (the number of processors, divided
     * among the parallel runs under way, and at least the calling thread). The result,
     * the designs passed to every {@code evaluateGeneration} and the calls themselves are
     * executeMIGASeeded's bit for bit, whatever the number of threads; the library's threads
     * never call into the JVM, and {@code evaluateGeneration} is called on the calling thread.
     * The stop flag is read by every thread every few thousand of its draws.
     *
     * @param seed                   the seed of the SplitMix64 stream
     * @param stopFlag               a direct buffer whose first word stops the run once not 0, or null
     * @param threads                the most threads for the islands, at least 1 (1: the calling thread only)
     * @param variableCount          design variables
     * @param lowerBounds            each variable's lower bound
     * @param upperBounds            each variable's upper bound
     * @param bitsPerVariable        each variable's bits, 0 to 32
     * @param populationSize         individuals per island
     * @param islandCount            islands
     * @param crossoverRate          chance that a pair is crossed
     * @param mutationRate           chance that one bit flips
     * @param migrationRate          fraction of an island that emigrates at a migration
     * @param migrationInterval      generations between migrations
     * @param generationCount        generations, each evaluated once
     * @param eliteSize              elite archive per island
     * @param relativeTournamentSize tournament entrants as a fraction of the population
     * @return the best design the run evaluated, {@code variableCount} values
     * @throws IllegalArgumentException if {@code threads} is below 1, or as executeMIGASeeded
     */
    public native double[] executeMIGASeededParallel(long seed, ByteBuffer stopFlag, int threads, int variableCount,
            double[] lowerBounds, double[] upperBounds, int[] bitsPerVariable, int populationSize, int islandCount,
            double crossoverRate, double mutationRate, double migrationRate, int migrationInterval,
            int generationCount, int eliteSize, double relativeTournamentSize);

    /** Called by executeMIGA for every random number it needs: a double in [0, 1). */
    private double randomNumber() {
        return run.random.getAsDouble();
    }

    /** Called by the library once per generation with every design of every island. */
    private double[] evaluateGeneration(double[] designs) {
        return run.evaluateGeneration(designs);
    }
}
