package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;

import java.util.Arrays;
import java.util.Locale;

/**
 * The speed-up of the kit's parallel evaluation on the standard workload (10 variables of 16
 * bits, 10 islands of 50) with an objective that costs a fixed time per design, against the
 * bound that the run's serial share allows. The serial share (the library's own work and its
 * random draws) is the same run with an objective that costs nothing: with serial time S and
 * sequential time T1, w workers can at best take S + (T1 - S) / w.
 *
 * Usage: ParallelSpeedup [workers=8] [generations=50] [microseconds per design=1000] [repeats=3]
 * Prints times, the measured speed-up, the bound and the speed-up as a share of the bound; the
 * figure of each configuration is the fastest of its repeats.
 */
public final class ParallelSpeedup {
    private ParallelSpeedup() {
    }

    static double rastrigin(double[] x) {
        double sum = 10 * x.length;
        for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
        return sum;
    }

    /** Busy for {@code nanos} on the calling thread, then the function value. */
    static DesignObjective costing(long nanos) {
        return x -> {
            long until = System.nanoTime() + nanos;
            while (System.nanoTime() < until) Thread.onSpinWait();
            return rastrigin(x);
        };
    }

    static Optimizer.Builder workload(DesignObjective objective, int generations) {
        return Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), objective).islands(10).populationSize(50)
                .generations(generations).seed(1);
    }

    /** The fastest of {@code repeats} runs, in seconds; also checks that every run gives the same best. */
    static double fastest(Optimizer optimizer, int repeats, Result[] last) {
        double best = Double.POSITIVE_INFINITY;
        for (int r = 0; r < repeats; r++) {
            long start = System.nanoTime();
            Result result = optimizer.run();
            best = Math.min(best, (System.nanoTime() - start) / 1e9);
            if (last[0] != null && !Arrays.equals(last[0].bestDesign(), result.bestDesign()))
                throw new AssertionError("runs of one seed gave different designs");
            last[0] = result;
        }
        return best;
    }

    /** The 1-minute load average, which tells whether other work shared the processors. */
    static String loadAverage() {
        try {
            return java.nio.file.Files.readString(java.nio.file.Path.of("/proc/loadavg")).split(" ")[0];
        } catch (java.io.IOException | RuntimeException e) {
            return "unknown";
        }
    }

    public static void main(String[] args) {
        int workers = args.length > 0 ? Integer.parseInt(args[0]) : 8;
        int generations = args.length > 1 ? Integer.parseInt(args[1]) : 50;
        long micros = args.length > 2 ? Long.parseLong(args[2]) : 1000;
        int repeats = args.length > 3 ? Integer.parseInt(args[3]) : 3;
        Result[] result = new Result[1];
        String loadBefore = loadAverage();

        // Warm-up, so that the first measured run does not pay for class loading and compilation.
        workload(costing(0), 5).parallelism(workers).run();
        double serial = fastest(workload(costing(0), generations).build(), repeats, new Result[1]);
        double sequential = fastest(workload(costing(micros * 1000), generations).build(), 1, result);
        double parallel = fastest(workload(costing(micros * 1000), generations).parallelism(workers).build(), repeats,
                result);

        double speedup = sequential / parallel;
        double bound = sequential / (serial + (sequential - serial) / workers);
        System.out.printf(Locale.ROOT, "workload: 10 variables x 16 bits, 10 islands of 50, %d generations, %d us per design%n",
                generations, micros);
        System.out.printf(Locale.ROOT, "serial share (free objective): %.3f s%n", serial);
        System.out.printf(Locale.ROOT, "sequential evaluation:        %.3f s%n", sequential);
        System.out.printf(Locale.ROOT, "%d workers:                    %.3f s%n", workers, parallel);
        System.out.printf(Locale.ROOT, "speed-up %.2f of a bound of %.2f: %.1f %% of the bound (same best design: yes)%n",
                speedup, bound, 100 * speedup / bound);
        System.out.printf(Locale.ROOT, "processors %d, load average before and after: %s / %s%n",
                Runtime.getRuntime().availableProcessors(), loadBefore, loadAverage());
    }
}
