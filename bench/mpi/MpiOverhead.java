package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.mpi.MpiCluster;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.locks.LockSupport;

/**
 * The time of one batch of 500 designs (10 islands of 50), each design taking a fixed time
 * (a wait, as an external simulation would), evaluated either on this process's threads or on
 * the worker ranks of the MPI job this process is rank 0 of. One run of ROUNDS + 1 generations:
 * the first is a warm-up, each later one is a round. Prints one line:
 * {@code <mode> workers=<n> design_ms=<d> rounds=<r> batch_ms median=<m> min=<a> max=<b> ideal=<i>}.
 *
 * <pre>
 * java -cp ozv-miga.jar:ozv-miga-mpi.jar:ozv-miga-mpi-bench.jar ...MpiOverhead local 4 5 7
 * mpirun -np 5 java -cp ... ...MpiOverhead mpi 4 5 7
 * </pre>
 */
public final class MpiOverhead {
    private MpiOverhead() {}

    /** Waits the design's time, to the microsecond, without a CPU busy. */
    static double design(double[] x, long nanos) {
        long until = System.nanoTime() + nanos;
        for (long left = nanos; left > 0; left = until - System.nanoTime()) LockSupport.parkNanos(left);
        return x[0];
    }

    public static void main(String[] args) {
        String mode = args[0];
        int threads = Integer.parseInt(args[1]);
        double designMillis = Double.parseDouble(args[2]);
        int rounds = Integer.parseInt(args[3]);
        long nanos = Math.round(designMillis * 1e6);
        DesignObjective objective = x -> design(x, nanos);
        Problem problem = Problem.of(4, -1, 1, 16);
        int workers;
        Result result;
        if (mode.equals("mpi")) {
            try (MpiCluster cluster = MpiCluster.join()) {
                cluster.inFlight(Integer.getInteger("inFlight", 3));
                var evaluator = cluster.evaluators(List.of(objective), null).get(0);
                workers = cluster.size() - 1;
                result = settings(Optimizer.minimizingBatch(problem, evaluator), rounds).run();
            }
        } else {
            workers = threads;
            result = settings(Optimizer.minimizing(problem, objective).parallelism(threads), rounds).run();
        }
        List<Generation> history = result.history();
        double[] batches = new double[rounds];
        for (int r = 0; r < rounds; r++)
            batches[r] = (history.get(r + 1).elapsed().toNanos() - history.get(r).elapsed().toNanos()) / 1e6;
        double[] sorted = batches.clone();
        Arrays.sort(sorted);
        double median = rounds % 2 == 1 ? sorted[rounds / 2] : (sorted[rounds / 2 - 1] + sorted[rounds / 2]) / 2;
        System.out.println(String.format(Locale.ROOT,
                "%s workers=%d design_ms=%s rounds=%d batch_ms median=%.1f min=%.1f max=%.1f ideal=%.1f", mode, workers,
                args[2], rounds, median, sorted[0], sorted[rounds - 1], 500 * designMillis / workers));
    }

    static Optimizer.Builder settings(Optimizer.Builder builder, int rounds) {
        return builder.islands(10).populationSize(50).generations(rounds + 1).seed(1);
    }
}
