package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** The programs' lives: a time limit, SIGTERM and a killed JVM end them, in every mode. */
class ProgramLifeTest {
    /** What the hanging programs sleep: a number no other process here sleeps. */
    private static final String HANG = "sleep 987";

    /** The programs that this JVM's runs started and that still run. */
    private static List<String> hangingPrograms() {
        return ProcessHandle.current().descendants().filter(ProcessHandle::isAlive)
                .map(p -> p.info().commandLine().orElse("")).filter(c -> c.contains(HANG)).toList();
    }

    /** Each mode with a program that answers for 3 generations of 12 designs and then hangs. */
    static Stream<Arguments> hangingInTheFourthGeneration() {
        return Stream.of(
                Arguments.of(List.of("--command", "sh -c 'echo >> \"$1\"; [ $(wc -l < \"$1\") -gt 36 ] && " + HANG
                        + "; echo 1' sh COUNT")),
                Arguments.of(List.of("--serve", "--command", "sh -c 'n=0; while read l; do n=$((n + 1)); [ $n -gt 36 ] && "
                        + HANG + "; echo 1; done'")),
                Arguments.of(List.of("--batch-command", "sh -c 'echo >> \"$1\"; [ $(wc -l < \"$1\") -gt 3 ] && " + HANG
                        + "; tail -n +2 | sed s/.*/1/' sh COUNT")));
    }

    /**
     * A time limit ends the program under way when it expires, without waiting for it, and the
     * run reports the generations that completed.
     */
    @ParameterizedTest
    @MethodSource("hangingInTheFourthGeneration")
    void aTimeLimitEndsAHangingProgramAndKeepsTheGenerationsThatCompleted(List<String> program, @TempDir Path dir)
            throws Exception {
        List<String> args = new ArrayList<>(List.of("--islands", "2", "--population", "6", "--generations", "100",
                "--lower", "0", "--upper", "1", "--dimensions", "1", "--time-limit", "3s"));
        for (String word : program) args.add(word.replace("COUNT", dir.resolve("count").toString()));
        long start = System.nanoTime();
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        double seconds = (System.nanoTime() - start) / 1e9;
        assertEquals(0, outcome.status(), outcome::toString);
        assertTrue(outcome.out().contains("\ntime limit: 3 generations, 36 evaluations"), outcome::toString);
        assertTrue(seconds < 15, "the run took " + seconds + " s");
        assertEquals(List.of(), hangingPrograms());
    }

    /** A program that hangs in the first generation: the time limit ends it, and the run says there is nothing to report. */
    @Test
    void aTimeLimitInTheFirstGenerationEndsTheRunWithAMessage() {
        Cli.Outcome outcome = Cli.run("--islands", "2", "--population", "6", "--lower", "0", "--upper", "1",
                "--dimensions", "1", "--time-limit", "1s", "--threads", "3", "--command", HANG);
        assertEquals(1, outcome.status(), outcome::toString);
        assertTrue(outcome.err().contains("the time limit of 1s ran out before the first generation ended"),
                outcome::toString);
        assertEquals(List.of(), hangingPrograms());
    }

    static Stream<Arguments> fourProgramsAtOnce() {
        String pids = "sh -c '" + HANG + " & echo $$ $! >> PIDS; wait'";
        return Stream.of(
                Arguments.of(List.of("--command", pids + " sh {x}")),
                Arguments.of(List.of("--serve", "--command", pids)),
                Arguments.of(List.of("--batch-command", pids + " sh {designs}", "--batch-size", "2")));
    }

    /** kill -9 of the JVM while 4 programs run: within a second none of them, nor what they started, is left. */
    @ParameterizedTest
    @MethodSource("fourProgramsAtOnce")
    void noProgramOutlivesAKilledJvm(List<String> program, @TempDir Path dir) throws Exception {
        Path pids = dir.resolve("pids");
        List<String> args = new ArrayList<>(List.of("--quiet", "--islands", "2", "--population", "6", "--threads", "4",
                "--lower", "0", "--upper", "1", "--dimensions", "1"));
        for (String word : program) args.add(word.replace("PIDS", pids.toString()));
        ProcessBuilder builder = Processes.cli(args.toArray(String[]::new));
        builder.redirectErrorStream(true).redirectOutput(dir.resolve("out").toFile());
        Process process = builder.start();
        try {
            long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(30);
            while (!Files.exists(pids) || Files.readAllLines(pids).size() < 4) {
                assertTrue(System.nanoTime() < deadline, "the programs never started: " + Files.readString(dir.resolve("out")));
                Thread.sleep(20);
            }
            Thread.sleep(100);
            List<Long> started = new ArrayList<>();
            for (String line : Files.readAllLines(pids)) for (String pid : line.trim().split(" ")) started.add(Long.parseLong(pid));
            Process kill = new ProcessBuilder("kill", "-KILL", Long.toString(process.pid())).inheritIO().start();
            assertEquals(0, kill.waitFor());
            long killed = System.nanoTime();
            List<Long> left = started;
            while (!left.isEmpty() && System.nanoTime() - killed < TimeUnit.SECONDS.toNanos(1)) {
                left = left.stream().filter(Processes::alive).toList();
                Thread.sleep(10);
            }
            left = left.stream().filter(Processes::alive).toList();
            assertEquals(List.of(), left, "left running a second after kill -9 of " + started);
        } finally {
            process.destroyForcibly();
        }
    }

    private static final Pattern CANCELLED = Pattern.compile("^cancelled: (\\d+) generations?, ", Pattern.MULTILINE);

    /** SIGTERM ends the run as Ctrl-C does, with the cancelled result and the files, and exit 143. */
    @Test
    void sigtermEndsTheRunWithItsResultItsFilesAndStatus143(@TempDir Path dir) throws Exception {
        Path csv = dir.resolve("history.csv");
        Path pids = dir.resolve("pids");
        ProcessBuilder builder = Processes.cli("--islands", "2", "--population", "4", "--generations", "100000",
                "--lower", "0", "--upper", "1", "--dimensions", "1", "--threads", "2", "--progress", "lines",
                "--progress-every", "1", "--csv", csv.toString(), "--serve", "--command",
                "sh -c 'echo $$ >> " + pids + "; while read l; do sleep 0.05; echo 1; done'");
        builder.redirectError(dir.resolve("err").toFile());
        Process process = builder.start();
        List<String> lines = new ArrayList<>();
        try (BufferedReader out = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
            String line;
            boolean signalled = false;
            while ((line = out.readLine()) != null) {
                lines.add(line);
                if (!signalled && line.startsWith("generation     2 ")) {
                    signalled = true;
                    assertEquals(0, new ProcessBuilder("kill", "-TERM", Long.toString(process.pid())).start().waitFor());
                }
            }
            String output = String.join("\n", lines) + "\n--- err\n" + Files.readString(dir.resolve("err"));
            assertEquals(Interruption.TERMINATED_STATUS, process.waitFor(), output);
            Matcher cancelled = CANCELLED.matcher(String.join("\n", lines));
            assertTrue(cancelled.find(), output);
            int generations = Integer.parseInt(cancelled.group(1));
            assertTrue(generations >= 2, output);
            assertEquals(generations + 1, Files.readAllLines(csv).size(), "a header and a row per generation: " + output);
            assertTrue(Files.readString(dir.resolve("err")).startsWith("SIGTERM: stopping the run under way"), output);
            for (String pid : Files.readAllLines(pids)) assertTrue(!Processes.stillRuns(pid), "server " + pid + " still runs");
        } finally {
            process.destroyForcibly();
        }
    }
}
