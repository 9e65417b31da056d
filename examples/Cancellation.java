import com.zelkorant.plugin.optimization.miga.Limits;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopSignal;

import java.time.Duration;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * Stops a long run from another thread after half a second, with progress on the way, and
 * prints what a stopped run still gives: the best design so far and the history as CSV.
 */
public class Cancellation {
    public static void main(String[] args) {
        StopSignal signal = new StopSignal();
        ScheduledExecutorService timer = Executors.newSingleThreadScheduledExecutor();
        timer.schedule(signal::stop, 500, TimeUnit.MILLISECONDS);
        try {
            Result result = Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), x -> {
                double sum = 0;
                for (double v : x) sum += v * v;
                return sum;
            }).generations(100_000).parallelism(4).stopSignal(signal)
                    .limit(Limits.byTime(Duration.ofMinutes(1)))
                    .listener(g -> {
                        if (g.number() % 5 == 0)
                            System.out.printf("generation %3d  best so far %.6g  (%d ms)%n", g.number(), g.bestSoFar(),
                                    g.elapsed().toMillis());
                    }).run();
            System.out.println("stopped early: " + result.stopReason() + " after " + result.generations()
                    + " generations and " + result.evaluations() + " evaluations");
            System.out.println("best so far " + result.bestValue() + " at " + java.util.Arrays.toString(result.bestDesign()));
            String[] csv = result.historyCsv().split("\n");
            System.out.println(csv[0]);
            System.out.println(csv[csv.length - 1]);
        } finally {
            timer.shutdownNow();
        }
    }
}
