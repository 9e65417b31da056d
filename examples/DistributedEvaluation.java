import com.zelkorant.plugin.optimization.miga.*;
import com.zelkorant.plugin.optimization.miga.mpi.MpiCluster;
import java.util.Arrays;

/**
 * One optimisation whose evaluations run on the worker ranks of an MPI job. Every rank runs this
 * main: rank 0 optimises, the others evaluate until rank 0 is done.
 *
 *   mpirun -np 5 java -cp ozv-miga.jar:ozv-miga-mpi.jar:classes DistributedEvaluation
 */
public class DistributedEvaluation {
    /** Stands for an expensive simulation: Rastrigin, best 0 at x = 0. */
    static double simulate(double[] x) {
        double sum = 10 * x.length;
        for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
        return sum;
    }

    public static void main(String[] args) {
        try (MpiCluster cluster = MpiCluster.join()) {
            // On a worker, evaluator() serves designs until rank 0 closes the cluster, then ends
            // the process: only rank 0 goes on from here.
            BatchObjective onWorkers = cluster.evaluator(DistributedEvaluation::simulate);
            Result result = Optimizer.minimizingBatch(Problem.of(6, -5.12, 5.12, 16), onWorkers)
                    .islands(4).populationSize(20).generations(50)
                    .listener(cluster.progress())   // printed if the job is ended under way
                    .run();
            System.out.println("best value " + result.bestValue() + " after " + result.evaluations() + " evaluations");
            System.out.println("best design " + Arrays.toString(result.bestDesign()));
            System.out.println(cluster.evaluatedLine());
        }
    }
}
