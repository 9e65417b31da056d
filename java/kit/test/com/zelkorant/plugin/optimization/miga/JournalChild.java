package com.zelkorant.plugin.optimization.miga;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;

/**
 * The child JVM of the journal's kill tests: runs {@link Runs#small} with a journal and, when
 * asked, stops at one point of the run, says so on standard output and waits to be killed.
 * Every call of the objective appends one byte to a side file first, so that the parent can
 * count the calls of all the processes that ran.
 *
 * <p>Arguments: journal file, side file, parallelism, and a kill point: {@code none},
 * {@code evaluating G} (at the 40th of generation G's 80 designs), {@code committed G} (in the listener
 * of generation G, after its commit) or {@code replaying G} (in the listener of replayed
 * generation G), {@code busy G} (says so in the listener of generation G and goes on, so that
 * the kill lands while the run and the journal's writer are busy); then the label, whose values
 * "staged" and "extending" run in stages; then the journal's window in milliseconds (default 0)
 * and the generations of the run (default {@link Runs#small}'s). The last line printed is the
 * run's fingerprint and CSV without the times.
 */
public final class JournalChild {
    private JournalChild() {}

    public static void main(String[] args) throws Exception {
        Path journal = Path.of(args[0]);
        FileOutputStream calls = new FileOutputStream(args[1], true);
        int parallelism = Integer.parseInt(args[2]);
        String point = args[3];
        int at = args.length > 4 ? Integer.parseInt(args[4]) : 0;
        String label = args.length > 5 ? args[5] : "child";
        long windowMillis = args.length > 6 ? Long.parseLong(args[6]) : 0;
        int generations = args.length > 7 ? Integer.parseInt(args[7]) : 0;
        int[] generation = {1};
        java.util.concurrent.atomic.AtomicInteger inGeneration = new java.util.concurrent.atomic.AtomicInteger();
        Object lock = new Object();
        DesignObjective objective = x -> {
            synchronized (lock) {
                try {
                    calls.write('.');
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
            }
            if (point.equals("evaluating") && generation[0] == at && inGeneration.incrementAndGet() == 40) waitToBeKilled();
            return Runs.shiftedSphere(x);
        };
        Optimizer.Builder builder = settings(Runs.small(objective), label).journal(journal, label)
                .parallelism(parallelism).journalWindow(java.time.Duration.ofMillis(windowMillis));
        if (generations > 0) builder.generations(generations);
        builder.listener(g -> {
            if (point.equals("committed") && g.number() == at) waitToBeKilled();
            if (point.equals("replaying") && g.number() == at) waitToBeKilled();
            if (point.equals("busy") && g.number() == at) {
                System.out.println("KILL ME");
                System.out.flush();
            }
            generation[0] = g.number() + 1;
            System.out.println("generation " + g.number());
            System.out.flush();
            inGeneration.set(0);
        });
        Result result = builder.run();
        System.out.println("calls " + result.objectiveCalls() + " journal " + result.journalGenerations());
        System.out.println(line(result));
    }

    /**
     * The run of a label: in three stages of 6, 4 and 5 generations for "staged", in the default
     * stages (a first stage of 10 to 13 generations that ends as the run goes) for "extending",
     * else in one.
     */
    static Optimizer.Builder settings(Optimizer.Builder builder, String label) {
        return switch (label) {
            case "staged" -> builder.zooming(ZoomSchedule.of(0.4, 0.3, 0.3));
            case "extending" -> builder.zooming(ZoomSchedule.DEFAULT);
            default -> builder;
        };
    }

    /** A run's result and CSV without their times, on one line. */
    static String line(Result result) {
        return Runs.fingerprint(result).replace('\n', '|') + withoutTimes(result.historyCsv());
    }

    /** The CSV without its third column, elapsed_seconds. */
    static String withoutTimes(String csv) {
        StringBuilder text = new StringBuilder();
        for (String line : csv.split("\n")) {
            String[] cells = line.split(",", -1);
            cells[2] = "";
            text.append(String.join(",", cells)).append('|');
        }
        return text.toString();
    }

    private static void waitToBeKilled() {
        System.out.println("KILL ME");
        System.out.flush();
        try {
            Thread.sleep(Long.MAX_VALUE);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        System.exit(3);
    }
}
