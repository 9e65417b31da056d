package com.zelkorant.plugin.optimization.miga.mpi;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import java.util.Arrays;

/**
 * Rank 0's last words: keeps the latest generation of the run, and when the JVM goes down
 * before the cluster was closed (the launcher's SIGTERM after a worker died, for one) prints
 * the generation reached and the best design so far on standard error.
 */
final class ProgressReport implements GenerationListener {
    private volatile Generation latest;

    @Override
    public void onGeneration(Generation generation) {
        latest = generation;
    }

    void watch(MpiCluster cluster) {
        Thread hook = new Thread(() -> {
            if (cluster.isClosedQuietly()) return;
            Generation g = latest;
            System.err.println(g == null ? "ozv-miga-mpi: the job is ending before rank 0 finished a generation"
                    : "ozv-miga-mpi: the job is ending before rank 0 finished: generation " + g.number()
                            + " reached, best so far " + g.bestSoFar() + " at " + Arrays.toString(g.bestDesign()));
            System.err.flush();
        }, "ozv-miga-mpi-last-words");
        Runtime.getRuntime().addShutdownHook(hook);
    }
}
