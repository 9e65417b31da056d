import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.Limits;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;

/**
 * Hands each generation's designs to a plain ExecutorService, the way one would hand them to a
 * cluster: the batch objective submits every design, then collects the values in design order.
 * The same run with the kit's own parallel evaluation (executor(pool)) gives the same result.
 */
public class ParallelEvaluation {
    /** A stand-in for an expensive simulation: the Rosenbrock function. */
    static double simulate(double[] x) {
        double sum = 0;
        for (int i = 0; i + 1 < x.length; i++) {
            double a = x[i + 1] - x[i] * x[i], b = 1 - x[i];
            sum += 100 * a * a + b * b;
        }
        return sum;
    }

    public static void main(String[] args) throws Exception {
        ExecutorService pool = Executors.newFixedThreadPool(4);
        try {
            BatchObjective farmedOut = designs -> {
                List<Future<Double>> jobs = new ArrayList<>();
                for (int i = 0; i < designs.count(); i++) {
                    double[] design = designs.copy(i);
                    jobs.add(pool.submit(() -> simulate(design)));
                }
                double[] values = new double[designs.count()];
                for (int i = 0; i < values.length; i++) {
                    try {
                        values[i] = jobs.get(i).get();
                    } catch (InterruptedException | ExecutionException e) {
                        throw new IllegalStateException("design " + i + " failed", e);
                    }
                }
                return values;
            };
            Problem problem = Problem.of(5, -2.048, 2.048, 16);
            Result batch = Optimizer.minimizingBatch(problem, farmedOut).generations(100)
                    .limit(Limits.bySteadyFitness(30, 1e-9))
                    .listener(g -> {
                        if (g.number() % 20 == 0)
                            System.out.printf("generation %3d  evaluations %6d  best %.6g%n", g.number(), g.evaluations(),
                                    g.bestSoFar());
                    }).run();
            Result kit = Optimizer.minimizing(problem, ParallelEvaluation::simulate).generations(100)
                    .limit(Limits.bySteadyFitness(30, 1e-9)).executor(pool).run();
            System.out.println("farmed out: " + batch);
            System.out.println("same as executor(pool): "
                    + (java.util.Arrays.equals(batch.bestDesign(), kit.bestDesign()) && batch.bestValue() == kit.bestValue()
                            && batch.generations() == kit.generations()));
        } finally {
            pool.shutdown();
        }
    }
}
