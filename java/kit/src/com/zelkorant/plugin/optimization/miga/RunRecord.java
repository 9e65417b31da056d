package com.zelkorant.plugin.optimization.miga;

/**
 * Where a run keeps its evaluated generations so that a later run of the same key can answer
 * them without the objective. The kit's run calls it from its generation callback; the run
 * journal ({@link Optimizer.Builder#journal(java.nio.file.Path)}) implements it. Internal: the
 * seam between the kit's core and the journal beside it, not meant to be implemented by users.
 */
public interface RunRecord extends AutoCloseable {

    /**
     * What identifies a run: its problem, every library setting, the goal and the seed, and the
     * user's label. Threads, listeners and stop rules are not part of it, since they do not
     * change the designs or their values.
     *
     * @param goal                 the goal's name
     * @param problem              the problem's variables as text
     * @param settings             the library's settings as text
     * @param seed                 the seed of the random stream
     * @param label                the user's label, or null
     * @param generations          generations of a complete run
     * @param designsPerGeneration islands × population size
     * @param variableCount        variables of a design
     * @param stageGenerations     generations of each stage, in order; one entry for a
     *                             single-stage run (the schedule itself is in {@code settings})
     */
    record Key(String goal, String problem, String settings, long seed, String label, int generations,
            int designsPerGeneration, int variableCount, java.util.List<Integer> stageGenerations) {

        /**
         * Keeps a copy of the stages.
         *
         * @param goal                 the goal's name
         * @param problem              the problem's variables as text
         * @param settings             the library's settings as text
         * @param seed                 the seed of the random stream
         * @param label                the user's label, or null
         * @param generations          generations of a complete run
         * @param designsPerGeneration islands × population size
         * @param variableCount        variables of a design
         * @param stageGenerations     generations of each stage, in order
         */
        public Key {
            stageGenerations = java.util.List.copyOf(stageGenerations);
        }

        /**
         * The key of a single-stage run.
         *
         * @param goal                 the goal's name
         * @param problem              the problem's variables as text
         * @param settings             the library's settings as text
         * @param seed                 the seed of the random stream
         * @param label                the user's label, or null
         * @param generations          generations of a complete run
         * @param designsPerGeneration islands × population size
         * @param variableCount        variables of a design
         */
        public Key(String goal, String problem, String settings, long seed, String label, int generations,
                int designsPerGeneration, int variableCount) {
            this(goal, problem, settings, seed, label, generations, designsPerGeneration, variableCount,
                    java.util.List.of(generations));
        }

        /**
         * The whole key as one text: equal texts for equal keys and only for them.
         *
         * @return the text
         */
        public String text() {
            return "goal=" + goal + "; problem=" + problem + "; settings=" + settings + "; seed=" + seed + "; label="
                    + (label == null ? "none" : label.length() + ":" + label);
        }
    }

    /**
     * Generations already recorded for this run, counted from 1 without gaps.
     *
     * @return the number of recorded generations
     */
    int recordedGenerations();

    /**
     * The recorded objective values of generation {@code number} when it is recorded, after
     * checking that {@code designs} are the recorded ones bit for bit; null when it is not.
     *
     * @param number  the generation, counted from 1
     * @param designs the generation's designs, as the library sent them
     * @return the recorded values, one per design, or null
     * @throws OptimizationException the designs differ from the recorded ones, or the record
     *                               could not be read
     */
    double[] replay(int number, double[] designs);

    /**
     * Records generation {@code number}, durably, before the run goes on.
     *
     * @param number  the generation, counted from 1
     * @param designs the generation's designs, as the library sent them
     * @param values  the objective's values, one per design
     * @throws OptimizationException the record could not be written
     */
    void commit(int number, double[] designs, double[] values);

    /** Releases the record; the run is resumable from what was committed. */
    @Override
    void close();
}
