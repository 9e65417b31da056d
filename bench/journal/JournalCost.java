package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.RunRecord;
import com.zelkorant.plugin.optimization.miga.cli.TestFunction;
import com.zelkorant.plugin.optimization.miga.journal.Journal;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Locale;
import java.util.SplittableRandom;
import java.util.function.Supplier;

/**
 * What the run journal costs on the standard workload W: a generation's commit with
 * synchronous=FULL and NORMAL, the journal's share of a W run, the replay of a recorded W run,
 * and the evaluations that the cache saves on W and on three of the command line's functions.
 *
 * Usage: JournalCost DIRECTORY [repeats=3]. DIRECTORY must be on the disk whose cost is to be
 * measured (not a memory file system, where a sync costs nothing). Each figure is the fastest of
 * its repeats.
 */
public final class JournalCost {
    private static final String SYNCHRONOUS = "ozv.miga.journal.synchronous";
    private static final int GENERATIONS = 200;

    private JournalCost() {}

    static double rastrigin(double[] x) {
        double sum = 10 * x.length;
        for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
        return sum;
    }

    /** W, with the given objective. */
    static Optimizer.Builder w(DesignObjective objective) {
        return Optimizer.minimizing(Problem.of(10, -5.12, 5.12, 16), objective).islands(10).populationSize(50)
                .generations(GENERATIONS).crossoverRate(1.0).mutationRate(0.01).migrationRate(0.1)
                .migrationInterval(5).eliteSize(1).relativeTournamentSize(0.5).seed(1);
    }

    public static void main(String[] args) throws Exception {
        Path dir = Path.of(args.length > 0 ? args[0] : ".");
        int repeats = args.length > 1 ? Integer.parseInt(args[1]) : 3;
        Files.createDirectories(dir);
        int[] file = {0};
        Supplier<Path> freshFile = () -> {
            Path path = dir.resolve("journal-cost-" + ProcessHandle.current().pid() + "-" + file[0]++ + ".db");
            clean(path);
            return path;
        };

        for (int warm = 0; warm < 3; warm++) w(JournalCost::rastrigin).run();
        double plain = best(repeats, () -> w(JournalCost::rastrigin).run());
        System.out.printf(Locale.ROOT, "W without a journal: %.1f ms%n", plain);

        for (String mode : new String[] {"FULL", "NORMAL"}) {
            System.setProperty(SYNCHRONOUS, mode);
            double commit = commitCost(freshFile, repeats);
            double run = best(repeats, () -> w(JournalCost::rastrigin).journal(freshFile.get()).run());
            System.out.printf(Locale.ROOT, "synchronous=%-6s commit of a W generation (500 designs): %.3f ms;"
                    + " W with the journal: %.1f ms, +%.1f ms = %.1f %% of W, %.3f ms a generation%n", mode, commit, run,
                    run - plain, 100 * (run - plain) / plain, (run - plain) / GENERATIONS);
        }
        System.setProperty(SYNCHRONOUS, "FULL");

        // The designs of each generation, in order, as the sequential objective sees them.
        double[][] designs = new double[GENERATIONS][500 * 10];
        int[] seen = {0};
        Path recorded = freshFile.get();
        w(x -> {
            System.arraycopy(x, 0, designs[seen[0] / 500], (seen[0] % 500) * 10, 10);
            seen[0]++;
            return rastrigin(x);
        }).journal(recorded).run();
        double read = best(repeats, () -> {
            try (Journal journal = Journal.open(recorded, w(JournalCost::rastrigin).build().runKey())) {
                for (int g = 1; g <= GENERATIONS; g++) {
                    if (journal.replay(g, designs[g - 1]) == null) throw new IllegalStateException("not recorded: " + g);
                }
            }
        });
        System.out.printf(Locale.ROOT, "the journal's part of a replay of W (open, read and check 200 generations):"
                + " %.1f ms%n", read);
        long[] calls = {0};
        double replay = best(repeats, () -> w(x -> {
            calls[0]++;
            return rastrigin(x);
        }).journal(recorded).run());
        System.out.printf(Locale.ROOT, "replay of a recorded W run, whole: %.1f ms (%.2f x W without a journal), %d"
                + " objective calls%n", replay, replay / plain, calls[0]);

        cacheSavings("W (rastrigin)", w(JournalCost::rastrigin));
        for (String name : new String[] {"sphere", "rosenbrock", "ackley"}) {
            TestFunction f = TestFunction.byLabel(name);
            // The command line's defaults: 10 dimensions of 16 bits, 10 islands of 50, 200 generations.
            cacheSavings(name + " (./run defaults)", Optimizer.minimizing(Problem.of(10, f.lower(), f.upper(), 16),
                    f::value).mutationRate(1.0 / 160));
        }
        try (var files = Files.list(dir)) {
            files.filter(p -> p.getFileName().toString().startsWith("journal-cost-" + ProcessHandle.current().pid()))
                    .forEach(JournalCost::delete);
        }
    }

    /** Milliseconds of one commit of a W-sized generation into a fresh journal, fastest run of 200. */
    private static double commitCost(Supplier<Path> freshFile, int repeats) {
        SplittableRandom random = new SplittableRandom(7);
        double[] designs = new double[500 * 10];
        double[] values = new double[500];
        for (int i = 0; i < designs.length; i++) designs[i] = random.nextDouble();
        for (int i = 0; i < values.length; i++) values[i] = random.nextDouble();
        double best = Double.MAX_VALUE;
        for (int r = 0; r < repeats; r++) {
            RunRecord.Key key = new RunRecord.Key("MINIMIZE", "bench", "bench", r, null, GENERATIONS, 500, 10);
            try (Journal journal = Journal.open(freshFile.get(), key)) {
                long start = System.nanoTime();
                for (int g = 1; g <= GENERATIONS; g++) journal.commit(g, designs, values);
                best = Math.min(best, (System.nanoTime() - start) / 1e6 / GENERATIONS);
            }
        }
        return best;
    }

    private static void cacheSavings(String name, Optimizer.Builder builder) {
        Result plain = builder.build().run();
        Result cached = builder.cacheEvaluations().build().run();
        boolean same = plain.bestValue() == cached.bestValue() && plain.historyCsv().lines().count()
                == cached.historyCsv().lines().count() && java.util.Arrays.equals(plain.bestDesign(), cached.bestDesign());
        System.out.printf(Locale.ROOT, "cache on %-26s %7d evaluations, %7d objective calls, %5.1f %% saved, same result: %s%n",
                name, cached.evaluations(), cached.objectiveCalls(),
                100.0 * (cached.evaluations() - cached.objectiveCalls()) / cached.evaluations(), same);
    }

    private static double best(int repeats, Runnable run) {
        double best = Double.MAX_VALUE;
        for (int r = 0; r < repeats; r++) {
            long start = System.nanoTime();
            run.run();
            best = Math.min(best, (System.nanoTime() - start) / 1e6);
        }
        return best;
    }

    private static void clean(Path journal) {
        for (String suffix : new String[] {"", "-wal", "-shm", "-lock"}) delete(journal.resolveSibling(journal.getFileName() + suffix));
    }

    private static void delete(Path path) {
        try {
            Files.deleteIfExists(path);
        } catch (java.io.IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
    }
}
