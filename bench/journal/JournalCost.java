package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.RunRecord;
import com.zelkorant.plugin.optimization.miga.journal.Journal;
import com.zelkorant.plugin.optimization.miga.cli.TestFunction;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.Arrays;
import java.util.Locale;
import java.util.concurrent.locks.LockSupport;
import java.util.function.Supplier;

/**
 * What the run journal and the evaluation cache cost, each measured side by side with the run
 * without them, in one JVM, the two sides of a pair run one after the other in alternating
 * order, round after round:
 *
 * <ul>
 *   <li>W with the journal (default window, and a window of 0) against W without;
 *   <li>a 1 ms objective (a 1 ms sleep, then Rastrigin) on 8 threads, W's shape with fewer
 *       generations, with the journal against without;
 *   <li>the replay of a complete W run from its journal against running W, and the journal's
 *       part of that replay (opening, reading, checking the designs) timed apart;
 *   <li>W with the cache against W without;
 * </ul>
 *
 * and then the evaluations that the cache saves on W and three of the command line's functions.
 * Each pair prints the ratio of every round, its median and its range.
 *
 * <p>Usage: JournalCost DIRECTORY [rounds=7] [slow-generations=200] (the 1 ms pair runs at most
 * 3 rounds of about 13 s a side at 200 generations). DIRECTORY must be on the
 * disk whose cost is to be measured (not a memory file system, where a sync costs nothing).
 */
public final class JournalCost {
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
        int rounds = args.length > 1 ? Integer.parseInt(args[1]) : 7;
        int slowGenerations = args.length > 2 ? Integer.parseInt(args[2]) : GENERATIONS;
        Files.createDirectories(dir);
        int[] file = {0};
        Supplier<Path> freshFile = () -> {
            Path path = dir.resolve("journal-cost-" + ProcessHandle.current().pid() + "-" + file[0]++ + ".db");
            clean(path);
            return path;
        };
        for (int warm = 0; warm < 5; warm++) {
            w(JournalCost::rastrigin).run();
            w(JournalCost::rastrigin).journal(freshFile.get()).run();
            w(JournalCost::rastrigin).cacheEvaluations().run();
        }

        compare("W with the journal (window 1 s) / without", rounds,
                () -> w(JournalCost::rastrigin).run(),
                () -> w(JournalCost::rastrigin).journal(freshFile.get()).run());
        compare("W with the journal (window 0) / without", rounds,
                () -> w(JournalCost::rastrigin).run(),
                () -> w(JournalCost::rastrigin).journal(freshFile.get()).journalWindow(Duration.ZERO).run());

        DesignObjective slow = x -> {
            LockSupport.parkNanos(1_000_000);
            return rastrigin(x);
        };
        compare("1 ms objective, 8 threads, " + slowGenerations + " generations, with the journal / without", Math.min(rounds, 3),
                () -> w(slow).parallelism(8).generations(slowGenerations).run(),
                () -> w(slow).parallelism(8).generations(slowGenerations).journal(freshFile.get()).run());

        Path recorded = freshFile.get();
        Result complete = w(JournalCost::rastrigin).journal(recorded).run();
        Result replayed = w(JournalCost::rastrigin).journal(recorded).run();
        if (replayed.objectiveCalls() != 0 || replayed.bestValue() != complete.bestValue())
            throw new IllegalStateException("the replay is not the recorded run");
        compare("replay of a complete W / running W", rounds,
                () -> w(JournalCost::rastrigin).run(),
                () -> w(JournalCost::rastrigin).journal(recorded).run());

        journalShareOfReplay(recorded, rounds);

        compare("W with the cache / without", rounds,
                () -> w(JournalCost::rastrigin).run(),
                () -> w(JournalCost::rastrigin).cacheEvaluations().run());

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

    /** Times {@code base} and {@code measured} in turns, the first of a pair alternating; prints measured / base. */
    private static void compare(String name, int rounds, Runnable base, Runnable measured) {
        double[] ratios = new double[rounds];
        double[] baseMs = new double[rounds];
        double[] measuredMs = new double[rounds];
        for (int r = 0; r < rounds; r++) {
            if (r % 2 == 0) {
                baseMs[r] = time(base);
                measuredMs[r] = time(measured);
            } else {
                measuredMs[r] = time(measured);
                baseMs[r] = time(base);
            }
            ratios[r] = measuredMs[r] / baseMs[r];
        }
        double[] sorted = ratios.clone();
        Arrays.sort(sorted);
        StringBuilder each = new StringBuilder();
        for (int r = 0; r < rounds; r++)
            each.append(String.format(Locale.ROOT, " %.0f/%.0f", measuredMs[r], baseMs[r]));
        System.out.printf(Locale.ROOT, "%-78s median %.3f x, range %.3f to %.3f; ms:%s%n", name, sorted[rounds / 2],
                sorted[0], sorted[rounds - 1], each);
    }

    /**
     * What of a complete W replay is the journal's: opening the file (which checks it whole),
     * reading every generation and checking its designs, with the designs read from the file
     * beforehand, against the whole replay, which also runs the engine to make the designs it
     * checks. The rest of the replay is the engine's.
     */
    private static void journalShareOfReplay(Path recorded, int rounds) throws Exception {
        RunRecord.Key key = w(JournalCost::rastrigin).build().runKey();
        double[][] designs = new double[GENERATIONS + 1][];
        try (var c = java.sql.DriverManager.getConnection("jdbc:sqlite:" + recorded.toAbsolutePath().toUri());
                var s = c.prepareStatement("SELECT number, variables FROM generation_designs ORDER BY number");
                var rows = s.executeQuery()) {
            while (rows.next()) {
                java.nio.DoubleBuffer bytes = java.nio.ByteBuffer.wrap(rows.getBytes(2))
                        .order(java.nio.ByteOrder.LITTLE_ENDIAN).asDoubleBuffer();
                designs[rows.getInt(1)] = new double[bytes.remaining()];
                bytes.get(designs[rows.getInt(1)]);
            }
        }
        double[] journalMs = new double[rounds];
        double[] replayMs = new double[rounds];
        double[] runMs = new double[rounds];
        for (int r = 0; r < rounds; r++) {
            journalMs[r] = time(() -> {
                try (Journal journal = Journal.open(recorded, key)) {
                    for (int g = 1; g <= GENERATIONS; g++)
                        if (journal.replay(g, designs[g]) == null) throw new IllegalStateException("generation " + g);
                }
            });
            replayMs[r] = time(() -> w(JournalCost::rastrigin).journal(recorded).run());
            runMs[r] = time(() -> w(JournalCost::rastrigin).run());
        }
        StringBuilder each = new StringBuilder();
        for (int r = 0; r < rounds; r++)
            each.append(String.format(Locale.ROOT, " %.0f/%.0f/%.0f", journalMs[r], replayMs[r], runMs[r]));
        System.out.printf(Locale.ROOT, "%-78s journal %.0f ms, replay %.0f ms, W %.0f ms (medians); ms:%s%n",
                "replay of a complete W: the journal's own share (open, read, check)", median(journalMs), median(replayMs),
                median(runMs), each);
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return sorted[sorted.length / 2];
    }

    private static void cacheSavings(String name, Optimizer.Builder builder) {
        Result plain = builder.build().run();
        Result cached = builder.cacheEvaluations().build().run();
        boolean same = plain.bestValue() == cached.bestValue() && plain.historyCsv().lines().count()
                == cached.historyCsv().lines().count() && Arrays.equals(plain.bestDesign(), cached.bestDesign());
        System.out.printf(Locale.ROOT, "cache on %-26s %7d evaluations, %7d objective calls, %5.1f %% saved, same result: %s%n",
                name, cached.evaluations(), cached.objectiveCalls(),
                100.0 * (cached.evaluations() - cached.objectiveCalls()) / cached.evaluations(), same);
    }

    private static double time(Runnable run) {
        long start = System.nanoTime();
        run.run();
        return (System.nanoTime() - start) / 1e6;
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
