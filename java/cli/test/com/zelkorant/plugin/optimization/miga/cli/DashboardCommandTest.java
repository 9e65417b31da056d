package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.net.ServerSocket;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** ./run dashboard and --dashboard as commands: what they refuse, and a journal that goes away while served. */
class DashboardCommandTest {
    @TempDir
    Path dir;

    private static final String[] SMALL_RUN = {"--dimensions", "2", "--islands", "2", "--population", "6",
        "--generations", "8", "-q"};

    private Path journal(String name) {
        Path file = dir.resolve(name);
        List<String> args = new ArrayList<>(List.of(SMALL_RUN));
        args.addAll(List.of("--journal", file.toString()));
        Cli.Outcome made = Cli.run(args.toArray(String[]::new));
        assertEquals(0, made.status(), made.toString());
        return file;
    }

    @Test
    void badInputExitsTwoWithTwoLinesNamingWhatIsWrong() throws Exception {
        Path text = dir.resolve("notes.txt");
        Files.writeString(text, "not a journal\n");
        Path journal = journal("runs.db");
        try (ServerSocket taken = new ServerSocket(0, 1, java.net.InetAddress.getByName("127.0.0.1"))) {
            String port = Integer.toString(taken.getLocalPort());
            String[][] cases = {
                {"'" + text + "' is not a run journal", "dashboard", text.toString()},
                {"missing.db' does not exist", "dashboard", dir.resolve("missing.db").toString()},
                {"'--port': '" + port + "'", "dashboard", journal.toString(), "--port", port},
                {"'--port': '" + port + "'", "--journal", journal.toString(), "--dashboard", "--port", port},
                {"'--port': '70000' is not between 0 and 65535", "dashboard", journal.toString(), "--port", "70000"},
                {"'--bind': 'example.org' is not an IP address", "dashboard", journal.toString(), "--bind", "example.org"},
                {"'--dashboard': 'true' needs --journal", "--dashboard"},
                {"'--port': '8080' needs --dashboard", "--journal", journal.toString(), "--port", "8080"},
            };
            for (String[] c : cases) {
                Cli.Outcome outcome = Cli.run(java.util.Arrays.copyOfRange(c, 1, c.length));
                assertEquals(2, outcome.status(), outcome.toString());
                assertEquals(2, outcome.errLines().size(), outcome.toString());
                assertTrue(outcome.errLines().get(0).contains(c[0]), outcome.toString());
                assertEquals("", outcome.out(), outcome.toString());
                assertEquals(c[1].equals("dashboard") ? "Try './run dashboard --help' for the list of options."
                        : "Try './run --help' for the list of options.", outcome.errLines().get(1));
            }
        }
    }

    @Test
    void eachRunLeavesHowItEndedBesideTheJournal() throws Exception {
        Path file = dir.resolve("runs.db");
        List<String> args = new ArrayList<>(List.of(SMALL_RUN));
        args.remove("-q");
        args.addAll(List.of("--journal", file.toString(), "--progress", "lines", "--progress-every", "1"));
        Cli.Outcome complete = Cli.run(args.toArray(String[]::new));
        Cli.Outcome cancelled = Cli.runStoppedAt("generation     3 ",
                Cli.with(args, List.of("--seed", "2", "--generations", "1000")).toArray(String[]::new));
        Cli.Outcome failed = Cli.run("--command", "false", "--lower", "0", "--upper", "1", "--dimensions", "1",
                "--generations", "3", "--journal", file.toString());
        assertEquals(List.of(0, 130, 1), List.of(complete.status(), cancelled.status(), failed.status()));
        List<String> ends = Files.readAllLines(dir.resolve("runs.db-ends"));
        assertEquals(3, ends.size(), ends.toString());
        assertTrue(ends.get(0).matches("[0-9a-f]{16} complete 8 \\S+"), ends.get(0));
        assertTrue(ends.get(1).matches("[0-9a-f]{16} cancelled [3-9] \\S+"), ends.get(1));
        assertTrue(ends.get(2).matches("[0-9a-f]{16} failed 0 \\S+"), ends.get(2));
    }

    static Stream<Arguments> goneJournals() {
        return Stream.of(Arguments.of(true, "deleted"), Arguments.of(false, "replaced"));
    }

    /**
     * Served by --dashboard (its run ended, the page stays) or by ./run dashboard, the journal
     * is deleted or replaced: the API says so, the page is still served, and Ctrl-C ends it.
     */
    @ParameterizedTest(name = "{1}, served by {0}")
    @MethodSource("goneJournals")
    void aJournalThatGoesAwayIsReportedAndTheServerGoesOn(boolean byTheRun, String what) throws Exception {
        Path file = byTheRun ? dir.resolve("runs.db") : journal("runs.db");
        List<String> args = new ArrayList<>();
        if (byTheRun) {
            args.addAll(List.of(SMALL_RUN));
            args.addAll(List.of("--journal", file.toString(), "--dashboard"));
        } else {
            args.addAll(List.of("dashboard", file.toString()));
        }
        StopSignal stop = new StopSignal();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        CompletableFuture<Integer> status = CompletableFuture.supplyAsync(() -> Main.execute(
                new PrintStream(out, true, StandardCharsets.UTF_8), new PrintStream(err, true, StandardCharsets.UTF_8),
                stop, args.toArray(String[]::new)));
        String address = null;
        for (int i = 0; i < 600 && address == null; i++) {
            address = out.toString(StandardCharsets.UTF_8).lines().filter(l -> l.startsWith("http://127.0.0.1:"))
                    .findFirst().orElse(null);
            if (address == null) Thread.sleep(50);
        }
        assertTrue(address != null && address.contains("/?token="), out + "\n" + err);
        String base = address.substring(0, address.indexOf("/?token="));
        String token = address.substring(address.indexOf("token=") + 6);
        HttpClient client = HttpClient.newHttpClient();
        HttpResponse<String> runs = null;
        for (int i = 0; i < 600; i++) {
            runs = client.send(HttpRequest.newBuilder(URI.create(base + "/api/runs?token=" + token)).build(),
                    HttpResponse.BodyHandlers.ofString());
            if (runs.body().contains("\"state\":\"complete\"")) break;
            Thread.sleep(50);
        }
        assertEquals(200, runs.statusCode());
        assertTrue(runs.body().contains("\"generation\":8,\"generations\":8"), runs.body());

        if (what.equals("deleted")) {
            Files.delete(file);
        } else {
            Path other = journal("other.db");
            Files.move(other, file, StandardCopyOption.REPLACE_EXISTING);
        }
        HttpResponse<String> gone = client.send(HttpRequest.newBuilder(URI.create(base + "/api/runs?token=" + token))
                .build(), HttpResponse.BodyHandlers.ofString());
        assertEquals(410, gone.statusCode());
        assertTrue(gone.body().contains("was " + what), gone.body());
        assertTrue(!gone.body().contains("\"runs\""), gone.body());
        HttpResponse<String> page = client.send(HttpRequest.newBuilder(URI.create(address)).build(),
                HttpResponse.BodyHandlers.ofString());
        assertEquals(200, page.statusCode());
        assertTrue(page.body().contains("dashboard.js?token=" + token), page.body());

        stop.stop();
        assertEquals(0, status.get(30, TimeUnit.SECONDS), out + "\n" + err);
    }
}
