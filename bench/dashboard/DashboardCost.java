package com.zelkorant.plugin.optimization.miga.bench;

import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.dashboard.DashboardServer;
import com.zelkorant.plugin.optimization.miga.journal.Journal;
import java.io.IOException;
import java.net.InetAddress;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What the dashboard costs: the runs page (its JSON, through the server) of a journal of 1,000
 * runs of 200 generations, first and later; and W with its journal, alone and with a dashboard
 * on the same journal polled as the page polls it, side by side in alternating rounds.
 *
 * Usage: DashboardCost DIRECTORY [rounds=10]. The journal of 1,000 runs is made once in
 * DIRECTORY (dashboard-1000.db, about two minutes) and kept for later invocations.
 */
public final class DashboardCost {
    private static final Pattern GENERATION = Pattern.compile("\"generation\":(\\d+)");

    private DashboardCost() {}

    public static void main(String[] args) throws Exception {
        Path dir = Path.of(args.length > 0 ? args[0] : ".");
        int rounds = args.length > 1 ? Integer.parseInt(args[1]) : 10;
        Files.createDirectories(dir);
        runsPage(dir.resolve("dashboard-1000.db"), rounds);
        wWithDashboard(dir, rounds);
    }

    /** The runs page of 1,000 runs x 200 generations of 2 islands of 5: first request, unchanged, after a commit. */
    private static void runsPage(Path journal, int rounds) throws Exception {
        if (!Files.exists(journal)) makeJournal(journal, 1000);
        HttpClient client = HttpClient.newHttpClient();
        double[] first = new double[rounds];
        double[] allBests = new double[rounds];
        double[] unchanged = new double[rounds];
        double[] changed = new double[rounds];
        int runs = 0;
        for (int r = 0; r < rounds; r++) {
            try (DashboardServer server = DashboardServer.start(journal, InetAddress.getLoopbackAddress(), 0)) {
                String runsUrl = runsUrl(server);
                // As soon as the address is printed: the server's own first read of the runs may be under way.
                long start = System.nanoTime();
                String body = get(client, runsUrl);
                first[r] = (System.nanoTime() - start) / 1e6;
                runs = count(body, "\"id\":");
                while (body.contains("\"bestPending\":true")) body = get(client, runsUrl);
                allBests[r] = (System.nanoTime() - start) / 1e6;
                start = System.nanoTime();
                get(client, runsUrl);
                unchanged[r] = (System.nanoTime() - start) / 1e6;
                // Another process commits (here: a short run into the same file), so the page reads again.
                small(journal, 100_000 + r, 2).run();
                start = System.nanoTime();
                get(client, runsUrl);
                changed[r] = (System.nanoTime() - start) / 1e6;
            }
        }
        System.out.printf(Locale.ROOT, "runs page of %d runs (200 generations of 10 designs each), %d rounds:%n", runs,
                rounds);
        System.out.println("  first request of a new server:  " + spread(first));
        System.out.println("  until every best value is in:  " + spread(allBests));
        System.out.println("  again, nothing committed since: " + spread(unchanged));
        System.out.println("  again, after another commit:    " + spread(changed));
    }

    /**
     * W with its journal, alone, with a dashboard open but not asked, and with one polled every
     * 500 ms (the page's period) and every 50 ms, in rounds of the four in turn.
     */
    private static void wWithDashboard(Path dir, int rounds) throws Exception {
        // 0: alone; -1: a dashboard open on the journal, never asked; else polled every so many ms.
        int[] periods = {0, -1, 500, 50};
        double[][] times = new double[periods.length][rounds];
        int[] polls = new int[periods.length];
        int file = 0;
        for (int warm = 0; warm < 3; warm++) w(fresh(dir, file++)).run();
        for (int r = 0; r < rounds; r++) {
            // They take turns at going first.
            for (int turn = 0; turn < periods.length; turn++) {
                int p = (turn + r) % periods.length;
                Path journal = fresh(dir, file++);
                // Made before the clock starts in all of them, as the dashboard needs the file to exist.
                Journal.prepare(journal);
                if (periods[p] == 0) {
                    long start = System.nanoTime();
                    w(journal).run();
                    times[p][r] = (System.nanoTime() - start) / 1e6;
                    continue;
                }
                try (DashboardServer server = DashboardServer.start(journal, InetAddress.getLoopbackAddress(), 0)) {
                    AtomicBoolean done = new AtomicBoolean();
                    AtomicInteger count = new AtomicInteger();
                    Thread poller = periods[p] < 0 ? null : poller(server, periods[p], done, count);
                    if (poller != null) poller.start();
                    long start = System.nanoTime();
                    w(journal).run();
                    times[p][r] = (System.nanoTime() - start) / 1e6;
                    done.set(true);
                    if (poller != null) poller.join();
                    polls[p] += count.get();
                }
            }
        }
        System.out.printf(Locale.ROOT, "W with its journal (synchronous FULL), %d alternating rounds:%n", rounds);
        for (int p = 0; p < periods.length; p++) {
            String what = periods[p] == 0 ? "alone" : periods[p] < 0 ? "with a dashboard open, not polled"
                    : "with a dashboard polled every " + periods[p] + " ms";
            System.out.printf(Locale.ROOT, "  %-40s %s%s%n", what, spread(times[p]), periods[p] == 0 ? ""
                    : String.format(Locale.ROOT, ", median ratio %.3f, %d polls in all", median(times[p])
                            / median(times[0]), polls[p]));
        }
        double[] ratios = new double[rounds];
        for (int p = 1; p < periods.length; p++) {
            for (int r = 0; r < rounds; r++) ratios[r] = times[p][r] / times[0][r];
            double[] sorted = ratios.clone();
            Arrays.sort(sorted);
            System.out.printf(Locale.ROOT, "  ratio round by round, %-28s median %.3f (%.3f to %.3f)%n",
                    periods[p] < 0 ? "open, not polled:" : "polled every " + periods[p] + " ms:", median(ratios),
                    sorted[0], sorted[rounds - 1]);
        }
        try (var files = Files.list(dir)) {
            files.filter(f -> f.getFileName().toString().startsWith("dashboard-w-")).forEach(DashboardCost::delete);
        }
    }

    /** Polls the runs list and the run's new generations, as an open page does. */
    private static Thread poller(DashboardServer server, int period, AtomicBoolean done, AtomicInteger count) {
        HttpClient client = HttpClient.newHttpClient();
        String base = server.address().replace("/?token=", "/api/runs?token=");
        String run = server.address().replace("/?token=", "/api/run?id=1&since=%d&token=");
        return new Thread(() -> {
            int since = 0;
            while (!done.get()) {
                try {
                    String body = get(client, base);
                    Matcher m = GENERATION.matcher(body);
                    get(client, String.format(Locale.ROOT, run, since));
                    if (m.find()) since = Integer.parseInt(m.group(1));
                    count.incrementAndGet();
                    Thread.sleep(period);
                } catch (InterruptedException e) {
                    return;
                } catch (IOException e) {
                    throw new IllegalStateException(e);
                }
            }
        });
    }

    private static Optimizer.Builder w(Path journal) {
        return JournalCost.w(JournalCost::rastrigin).journal(journal);
    }

    private static Optimizer.Builder small(Path journal, long seed, int generations) {
        return Optimizer.minimizing(Problem.of(2, -5.12, 5.12, 16), JournalCost::rastrigin).islands(2)
                .populationSize(5).generations(generations).seed(seed).journal(journal, "bench");
    }

    private static void makeJournal(Path journal, int runs) throws Exception {
        System.setProperty("ozv.miga.journal.synchronous", "NORMAL");
        System.out.println("making " + journal + " (" + runs + " runs of 200 generations)...");
        ExecutorService pool = Executors.newFixedThreadPool(4);
        List<Future<?>> done = new ArrayList<>();
        for (int seed = 1; seed <= runs; seed++) {
            long s = seed;
            done.add(pool.submit(() -> small(journal, s, 200).run()));
        }
        for (Future<?> f : done) f.get();
        pool.shutdown();
        System.setProperty("ozv.miga.journal.synchronous", "FULL");
    }

    private static String runsUrl(DashboardServer server) {
        return server.address().replace("/?token=", "/api/runs?token=");
    }

    private static String get(HttpClient client, String url) throws IOException {
        try {
            HttpResponse<String> response = client.send(HttpRequest.newBuilder(URI.create(url)).build(),
                    HttpResponse.BodyHandlers.ofString());
            if (response.statusCode() != 200) throw new IOException(url + ": " + response.statusCode());
            return response.body();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IOException(e);
        }
    }

    private static int count(String text, String what) {
        int n = 0;
        for (int at = text.indexOf(what); at >= 0; at = text.indexOf(what, at + 1)) n++;
        return n;
    }

    private static Path fresh(Path dir, int n) {
        Path path = dir.resolve("dashboard-w-" + ProcessHandle.current().pid() + "-" + n + ".db");
        delete(path);
        return path;
    }

    private static void delete(Path path) {
        for (String suffix : new String[] {"", "-wal", "-shm", "-lock", "-ends"}) {
            try {
                Files.deleteIfExists(Path.of(path + suffix));
            } catch (IOException ignored) {
                // Left for the next invocation.
            }
        }
    }

    private static double median(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        int n = sorted.length;
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    private static String spread(double[] values) {
        double[] sorted = values.clone();
        Arrays.sort(sorted);
        return String.format(Locale.ROOT, "median %.1f ms (%.1f to %.1f)", median(values), sorted[0],
                sorted[sorted.length - 1]);
    }
}
