package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** --journal and --cache: a killed or cancelled command resumes, with the same output and CSV. */
class JournalCommandTest {
    @TempDir
    Path dir;

    /** Long enough that the pipe fills up while the test stops reading: the run is mid-way when killed. */
    private List<String> command(String csv) {
        return List.of("--dimensions", "4", "--islands", "2", "--population", "10", "--generations", "1500",
                "--progress", "lines", "--progress-every", "1", "--journal", dir.resolve("runs.db").toString(), "--csv",
                dir.resolve(csv).toString());
    }

    @Test
    void killNineThenTheSameCommandGivesTheUninterruptedOutputAndCsv() throws Exception {
        Cli.Outcome reference = Cli.run(withoutJournal(command("reference.csv")));
        assertEquals(0, reference.status(), reference.toString());

        // A window of 0: every generation that the child printed is committed.
        List<String> everyGeneration = new ArrayList<>(command("run.csv"));
        everyGeneration.addAll(List.of("--journal-window", "0"));
        Process child = new ProcessBuilder(childCommand(everyGeneration)).redirectErrorStream(true).start();
        BufferedReader out = new BufferedReader(new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8));
        for (String line = out.readLine(); !line.startsWith("generation    20 "); line = out.readLine()) {
            assertTrue(line != null, "the child ended early");
        }
        assertEquals(0, new ProcessBuilder("kill", "-9", Long.toString(child.pid())).start().waitFor());
        assertTrue(child.waitFor(30, TimeUnit.SECONDS));
        assertEquals(137, child.exitValue());

        Cli.Outcome resumed = Cli.run(command("run.csv").toArray(String[]::new));
        assertEquals(0, resumed.status(), resumed.toString());
        assertTrue(resumed.out().lines().anyMatch(l -> l.matches("resuming run 1 of .*runs\\.db \\(seed 1\\) at generation"
                + " ([2-9][0-9]|[1-9][0-9]{2}) of 1500")), resumed.out());
        assertEquals(finalOutput(reference.out()), finalOutput(resumed.out()));
        assertEquals(withoutTimes(dir.resolve("reference.csv")), withoutTimes(dir.resolve("run.csv")));

        Cli.Outcome again = Cli.run(command("again.csv").toArray(String[]::new));
        assertTrue(again.out().contains("run 1 of " + dir.resolve("runs.db") + " (seed 1) is already complete"), again.out());
        assertEquals(finalOutput(reference.out()), finalOutput(again.out()));
    }

    @Test
    void ctrlCLeavesAResumableRunAndTheCacheChangesNothing() {
        List<String> args = new ArrayList<>(command("run.csv"));
        args.set(args.indexOf("1500"), "60");
        Cli.Outcome reference = Cli.run(withoutJournal(args));
        Cli.Outcome cancelled = Cli.runStoppedAt("generation    30 ", args.toArray(String[]::new));
        assertEquals(130, cancelled.status(), cancelled.toString());
        args.add("--cache");
        Cli.Outcome resumed = Cli.run(args.toArray(String[]::new));
        assertTrue(resumed.out().contains("at generation 3"), resumed.out());
        assertEquals(finalOutput(reference.out()), finalOutput(resumed.out()));

        // Sphere shares Rastrigin's domain, hence every setting: only the journal's label tells them apart.
        args.addAll(List.of("--function", "sphere"));
        Cli.Outcome other = Cli.run(args.toArray(String[]::new));
        assertEquals(0, other.status(), other.toString());
        assertEquals(finalOutput(Cli.run(withoutJournal(args)).out()), finalOutput(other.out()));
        assertTrue(!other.out().contains("resuming") && !other.out().contains("already complete"), other.out());
    }

    @Test
    void aBadJournalExitsTwoWithTwoLines() throws Exception {
        Path text = dir.resolve("notes.txt");
        Files.writeString(text, "not a journal\n");
        Cli.Outcome bad = Cli.run("--generations", "3", "--journal", text.toString());
        assertEquals(2, bad.status(), bad.toString());
        assertTrue(bad.errLines().size() <= 2 && bad.err().contains(text + " is not a run journal"), bad.toString());
        assertEquals("", bad.out(), "nothing ran or printed before the check");
        assertEquals("not a journal\n", Files.readString(text));

        for (String[] args : new String[][] {{"--journal", dir.resolve("w.db").toString(), "--journal-window", "-1s"},
                {"--journal-window", "2s"}}) {
            Cli.Outcome window = Cli.run(args);
            assertEquals(2, window.status(), window.toString());
            assertTrue(window.errLines().size() == 2 && window.err().contains("'--journal-window'"), window.toString());
        }
        assertFalse(Files.exists(dir.resolve("w.db")));
    }

    private static String[] withoutJournal(List<String> command) {
        List<String> args = new ArrayList<>(command);
        int at = args.indexOf("--journal");
        args.remove(at);
        args.remove(at);
        return args.toArray(String[]::new);
    }

    /** The output without its progress lines, the journal's line and the times. */
    private static String finalOutput(String out) {
        return out.lines().filter(l -> !l.startsWith("generation ") && !l.startsWith("resuming run ")
                && !l.contains("is already complete")).map(l -> l.replaceAll("[0-9.]+ s$", "T s"))
                .collect(Collectors.joining("\n"));
    }

    /** The CSV without its elapsed-seconds column. */
    private static String withoutTimes(Path csv) throws Exception {
        return Files.readAllLines(csv).stream().map(l -> l.replaceFirst("^([^,]*,[^,]*),[^,]*", "$1"))
                .collect(Collectors.joining("\n"));
    }

    private static List<String> childCommand(List<String> args) throws Exception {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Djava.library.path=" + System.getProperty("java.library.path"), "-jar",
                new File(Main.class.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath()));
        command.addAll(args);
        return command;
    }
}
