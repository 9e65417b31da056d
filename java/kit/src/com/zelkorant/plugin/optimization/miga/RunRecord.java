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
     */
    record Key(String goal, String problem, String settings, long seed, String label, int generations,
            int designsPerGeneration, int variableCount) {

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

    /**
     * Records that stage {@code stage} begins with generation {@code firstGeneration} and is
     * planned for {@code generations} generations; the stage before it, if any, then held the
     * generations from its own first up to {@code firstGeneration - 1}. A resumed run records
     * its stages again, the same way. By default records nothing.
     *
     * @param stage            the stage, from 1
     * @param firstGeneration  the run's generation that the stage starts with
     * @param generations      the generations planned for the stage
     * @throws OptimizationException the record could not be written
     */
    default void stageBegins(int stage, int firstGeneration, int generations) {}

    /** Releases the record; the run is resumable from what was committed. */
    @Override
    void close();
}
