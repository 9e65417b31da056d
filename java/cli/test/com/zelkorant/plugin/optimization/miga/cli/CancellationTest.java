package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Ctrl-C: the run ends early, the command reports it and writes its files, and exits with 130. */
class CancellationTest {
    private static final Pattern CANCELLED = Pattern.compile("^cancelled: (\\d+) generations?, .*$", Pattern.MULTILINE);

    static Stream<Arguments> stoppedAmongSeveralRuns() {
        return Stream.of(
                // stopped in its first generation, run 2 is kept as cancelled and run 3 never starts
                Arguments.of(List.of("--runs", "3", "--progress", "bar"), "run 2/3 seed 2: generation 1/",
                        List.of("1", "2"), "2", "cancelled: 2 of 3 runs reported, the rest skipped"),
                // stopped between runs: both runs that ran completed, the third is skipped
                Arguments.of(List.of("--runs", "3", "--progress", "lines"), "run 2/3 seed 2: best",
                        List.of("1", "2"), null, "cancelled: 2 of 3 runs reported, the rest skipped"),
                // the values of --compare after the cancelled run are skipped too
                Arguments.of(List.of("--compare", "islands=2,3", "--runs", "2", "--progress", "bar"),
                        "run 2/4 islands=2 seed 2: generation 1/", List.of("2,1", "2,2"), "2,2",
                        "cancelled: 2 of 4 runs reported, the rest skipped"));
    }

    @ParameterizedTest
    @MethodSource("stoppedAmongSeveralRuns")
    void amongSeveralRunsTheCancelledOneEndsTheRestAndIsReported(List<String> options, String stopAt,
            List<String> expectedRuns, String cancelledRun, String note, @TempDir Path dir) throws Exception {
        Path csv = dir.resolve("h.csv");
        Path json = dir.resolve("r.json");
        List<String> args = new ArrayList<>(List.of("--generations", "30", "--islands", "2", "--population", "10",
                "--csv", csv.toString(), "--json", json.toString(), "--plot", dir.resolve("p.svg").toString()));
        args.addAll(options);
        Cli.Outcome outcome = Cli.runStoppedAt(stopAt, args.toArray(String[]::new));

        assertEquals(OptimizeCommand.CANCELLED_STATUS, outcome.status(), outcome::toString);
        assertTrue(outcome.outLines().contains(note), outcome::toString);
        assertTrue(Files.size(dir.resolve("p.svg")) > 0);

        // Rows per run, keyed by the compared value (if any) and the seed.
        int keyColumns = expectedRuns.get(0).split(",").length;
        Map<String, Integer> rows = new LinkedHashMap<>();
        for (String row : Files.readAllLines(csv).subList(1, Files.readAllLines(csv).size())) {
            String key = String.join(",", Arrays.copyOf(row.split(","), keyColumns));
            rows.merge(key, 1, Integer::sum);
        }
        assertEquals(expectedRuns, List.copyOf(rows.keySet()), "the runs in the history");
        String jsonText = Files.readString(json);
        int cancelledInJson = jsonText.split("\"stopReason\": \"cancelled\"", -1).length - 1;
        int completedInJson = jsonText.split("\"stopReason\": \"completed\"", -1).length - 1;
        for (String run : expectedRuns) {
            int generations = rows.get(run);
            if (run.equals(cancelledRun)) {
                assertTrue(generations >= 1 && generations < 30, run + ": " + generations + " generations");
            } else {
                assertEquals(30, generations, run);
            }
        }
        assertEquals(cancelledRun == null ? 0 : 1, cancelledInJson, jsonText);
        assertEquals(expectedRuns.size() - cancelledInJson, completedInJson, jsonText);
    }

    @Test
    void cancelledBeforeAnyGenerationEndedItSaysSoAndWritesNoFile(@TempDir Path dir) {
        Path csv = dir.resolve("h.csv");
        Cli.Outcome outcome = Cli.runStoppedAt("seed 1\n", "--generations", "30", "--csv", csv.toString());
        assertEquals(OptimizeCommand.CANCELLED_STATUS, outcome.status(), outcome::toString);
        assertEquals("cancelled before the first generation ended", outcome.outLines().get(outcome.outLines().size() - 1),
                outcome::toString);
        assertEquals("", outcome.err());
        assertFalse(Files.exists(csv));
    }

    /**
     * The real thing: SIGINT to the command's own JVM in the middle of a long run, with a PNG
     * plot, whose writer needs the JVM not to be shutting down.
     */
    @Test
    void sigintEndsARunWithItsResultItsFilesAndStatus130(@TempDir Path dir) throws Exception {
        Path csv = dir.resolve("history.csv");
        Path plot = dir.resolve("plot.png");
        Path err = dir.resolve("err.txt");
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        String jar = Path.of(OptimizeCommand.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
        // A shell without job control starts background commands with SIGINT ignored, and a
        // child inherits that; env gives the command SIGINT's default action back. The time
        // limit only ends the run if the signal never arrives.
        ProcessBuilder builder = new ProcessBuilder("env", "--default-signal=INT", java, "-Djava.awt.headless=true",
                "-Djava.library.path=" + System.getProperty("java.library.path"), "-jar", jar,
                "--generations", "100000000", "--time-limit", "60s", "--progress", "lines", "--progress-every", "1",
                "--csv", csv.toString(), "--plot", plot.toString());
        builder.redirectError(err.toFile());
        Process process = builder.start();
        List<String> lines = new ArrayList<>();
        try (BufferedReader out = new BufferedReader(
                new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
            String line;
            boolean signalled = false;
            while ((line = out.readLine()) != null) {
                lines.add(line);
                if (!signalled && line.startsWith("generation ")) {
                    signalled = true;
                    Process kill = new ProcessBuilder("kill", "-INT", String.valueOf(process.pid())).inheritIO().start();
                    assertEquals(0, kill.waitFor(), "kill -INT");
                }
            }
            assertTrue(signalled, "no progress line: " + lines);
            int status = process.waitFor();
            String output = String.join("\n", lines) + "\n--- err\n" + Files.readString(err);
            assertEquals(OptimizeCommand.CANCELLED_STATUS, status, output);

            Matcher result = CANCELLED.matcher(String.join("\n", lines));
            assertTrue(result.find(), output);
            int generations = Integer.parseInt(result.group(1));
            String lastProgress = null;
            for (String l : lines) if (l.startsWith("generation ")) lastProgress = l;
            assertNotNull(lastProgress);
            int lastShown = Integer.parseInt(lastProgress.split("\\s+")[1]);
            assertTrue(lastShown <= generations, lastProgress + " / " + result.group());
            String design = lines.stream().filter(l -> l.startsWith("best design: (")).findFirst().orElse(null);
            assertNotNull(design, output);
            assertEquals(10, design.split(",").length, design);
            assertTrue(lines.get(lines.size() - 1).startsWith("best value "), output);
            assertEquals("stopping after the generation under way... (Ctrl-C again quits at once)\n", Files.readString(err));

            List<String> rows = Files.readAllLines(csv);
            assertEquals(generations + 1, rows.size(), "a header and one row per generation that ran");
            assertTrue(rows.get(rows.size() - 1).startsWith(generations + ","), rows.get(rows.size() - 1));
            byte[] png = Files.readAllBytes(plot);
            assertArrayEquals(new byte[] {(byte) 0x89, 'P', 'N', 'G'}, Arrays.copyOf(png, 4), "a PNG file");
        } finally {
            process.destroyForcibly();
        }
    }

    /**
     * The command in a session of its own, once its two programs (and their sleeps) run; the pids
     * in order. Its temporary files go to tmp, which holds nothing else.
     */
    private static Process startWithPrograms(Path pids, Path tmp) throws Exception {
        ProcessBuilder builder = Processes.inSession("--quiet", "--islands", "1", "--population", "2", "--threads", "2",
                "--command", "sh -c 'sleep 60 & echo $! >> " + pids + "; echo $$ >> " + pids + "; wait' sh {x}",
                "--lower", "0", "--upper", "1", "--dimensions", "1");
        Files.createDirectories(tmp);
        builder.command().add(builder.command().indexOf("-jar"), "-Djava.io.tmpdir=" + tmp);
        builder.redirectErrorStream(true);
        Process process = builder.start();
        long deadline = System.nanoTime() + 30_000_000_000L;
        while (!Files.exists(pids) || Files.readAllLines(pids).size() < 4) {
            assertTrue(System.nanoTime() < deadline, "the programs never started");
            Thread.sleep(20);
        }
        return process;
    }

    /** The evaluations' design, value and stderr files are gone with the command. */
    private static void assertNoFilesLeft(Path tmp) throws Exception {
        try (var left = Files.list(tmp)) {
            List<String> names = left.map(p -> p.getFileName().toString()).filter(n -> n.startsWith("ozv-miga-")).toList();
            assertEquals(List.of(), names, "temporary files left behind");
        }
    }

    private static void signalGroup(String signal, Process process) throws Exception {
        Process kill = new ProcessBuilder("kill", "-" + signal, "--", "-" + process.pid()).inheritIO().start();
        assertEquals(0, kill.waitFor(), "kill -" + signal + " to the process group");
    }

    /**
     * Ctrl-C while a program of --command runs, before the first generation ends: the command
     * says at once that it stops, ends the program and what it started, and exits with 130.
     * As on a terminal, SIGINT goes to the whole process group: the programs get it too, and
     * what they start in the background ignores it.
     */
    @Test
    void sigintBeforeTheFirstGenerationEndsIsAcknowledgedAndEndsThePrograms(@TempDir Path dir) throws Exception {
        Path pids = dir.resolve("pids");
        Path tmp = dir.resolve("tmp");
        Process process = startWithPrograms(pids, tmp);
        try (BufferedReader out = new BufferedReader(
                new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
            List<String> started = Files.readAllLines(pids);
            long signalled = System.nanoTime();
            signalGroup("INT", process);
            assertEquals("stopping after the generation under way... (Ctrl-C again quits at once)", out.readLine());
            assertTrue(System.nanoTime() - signalled < 5_000_000_000L, "acknowledged at once");
            assertEquals("cancelled before the first generation ended", out.readLine());
            assertEquals(OptimizeCommand.CANCELLED_STATUS, process.waitFor());
            for (String pid : started) assertFalse(Processes.stillRuns(pid), pid + " still runs");
            assertNoFilesLeft(tmp);
        } finally {
            process.destroyForcibly();
        }
    }

    /** SIGTERM, or a second Ctrl-C, ends the command at once, and the programs with it. */
    @ParameterizedTest
    @ValueSource(strings = {"TERM", "INT INT"})
    void endingTheCommandAtOnceEndsTheProgramsToo(String signals, @TempDir Path dir) throws Exception {
        Path pids = dir.resolve("pids");
        Path tmp = dir.resolve("tmp");
        Process process = startWithPrograms(pids, tmp);
        try {
            List<String> started = Files.readAllLines(pids);
            for (String signal : signals.split(" ")) signalGroup(signal, process);
            assertTrue(process.waitFor(20, java.util.concurrent.TimeUnit.SECONDS), "the command ended");
            for (String pid : started) assertFalse(Processes.stillRuns(pid), pid + " still runs");
            assertNoFilesLeft(tmp);
        } finally {
            process.destroyForcibly();
        }
    }
}
