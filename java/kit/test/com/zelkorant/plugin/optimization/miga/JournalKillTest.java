package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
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
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * Child JVMs that run with a journal are killed with SIGKILL at chosen points and then run
 * again: the resumed run must be bit for bit the uninterrupted one, and the objective calls of
 * all the processes together may exceed its calls by the one generation in flight at most.
 */
class JournalKillTest {
    private static final int DESIGNS = 80;
    private static final int GENERATIONS = 15;

    @TempDir
    Path dir;

    /** What the uninterrupted run prints as its last line, from a run in this JVM without a journal. */
    private static String reference() {
        return reference("child");
    }

    private static String reference(String label) {
        return JournalChild.line(JournalChild.settings(Runs.small(Runs::shiftedSphere), label).run());
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = ';', value = {
        "during an evaluation; 1; evaluating 6; child",
        "right after a commit; 1; committed 6; child",
        "during the replay of a resumed run; 1; committed 9, replaying 4; child",
        "mid-way with a parallel objective; 4; evaluating 8; child",
        // Stages of generations 1-6, 7-10 and 11-15.
        "in stage 1 of a staged run; 1; evaluating 3; staged",
        "in stage 2, then in its replay; 1; evaluating 8, replaying 7; staged",
        "at the end of stage 2, before the next stage's intervals; 1; committed 10; staged",
        "in stage 3 with a parallel objective; 4; evaluating 13; staged",
        "where an extending first stage may end; 1; committed 11, evaluating 12; extending",
    })
    void aKilledRunResumesAsIfNeverInterrupted(String name, int parallelism, String kills, String label) throws Exception {
        Path journal = dir.resolve("runs.db");
        Path calls = dir.resolve("calls");
        for (String kill : kills.split(",\\s*")) {
            String[] point = kill.split(" ");
            Process child = start(journal, calls, parallelism, point[0], point[1], label);
            awaitLine(child, "KILL ME");
            killHard(child);
        }
        List<String> lines = finish(start(journal, calls, parallelism, "none", "0", label));
        assertEquals(reference(label), lines.get(lines.size() - 1), "the resumed run's result and CSV");
        long counted = Files.size(calls);
        assertTrue(counted >= DESIGNS * GENERATIONS && counted <= DESIGNS * (GENERATIONS + 1),
                "objective calls of all the processes: " + counted);
        // The last process evaluated what the journal did not hold, and its result says so.
        String[] summary = lines.get(lines.size() - 2).split(" ");
        int replayed = Integer.parseInt(summary[3]);
        assertTrue(replayed > 0 && replayed < GENERATIONS, "generations replayed: " + replayed);
        assertEquals((long) (GENERATIONS - replayed) * DESIGNS, Long.parseLong(summary[1]));
        JournalFiles.assertIntact(journal, 1, GENERATIONS);
    }

    @Test
    void twoProcessesShareAFileAndOnlyOneRunsAKey() throws Exception {
        Path journal = dir.resolve("shared.db");
        Path calls = dir.resolve("calls");
        // Two processes write their own keys into the same file at the same time.
        Process a = start(journal, calls, 1, "none", "0", "a");
        Process b = start(journal, calls, 1, "none", "0", "b");
        String expected = reference();
        for (Process child : List.of(a, b)) {
            List<String> lines = finish(child);
            assertEquals(expected, lines.get(lines.size() - 1));
        }
        // While one process holds key "c", a second run of that key is refused, another key runs.
        Process holder = start(journal, calls, 1, "committed", "3", "c");
        awaitLine(holder, "KILL ME");
        long before = Files.size(calls);
        OptimizationException inUse = assertThrows(OptimizationException.class,
                () -> Runs.small(Runs::shiftedSphere).journal(journal, "c").run());
        assertTrue(inUse.getMessage().contains("in use") && inUse.getMessage().contains(journal.toString()),
                inUse.getMessage());
        assertEquals(before, Files.size(calls), "the refused run evaluated nothing");
        assertEquals(expected, JournalChild.line(Runs.small(Runs::shiftedSphere).journal(journal, "d").run()));
        killHard(holder);
        // The killed holder's key is free again, and its run resumes.
        List<String> lines = finish(start(journal, calls, 1, "none", "0", "c"));
        assertEquals(expected, lines.get(lines.size() - 1));
        JournalFiles.assertIntact(journal, 4, GENERATIONS);
    }

    @Test
    void runsInOneProcessShareTheFileAndKeepTheirHoldAgainstOthers() throws Exception {
        Path file = dir.resolve("one-process.db");
        // The same file by another name, through a link to its directory.
        Path alias = Files.createSymbolicLink(dir.resolve("link"), dir).resolve("one-process.db");
        Path calls = dir.resolve("calls");
        List<String> seen = new ArrayList<>();
        Result outer = Runs.small(Runs::shiftedSphere).journal(file, "a").listener(g -> {
            try {
                // Another key runs to its end on the same file and lets it go ...
                if (g.number() == 3) seen.add(JournalChild.line(Runs.small(Runs::shiftedSphere).journal(alias, "b").run()));
                // ... and this run's key is still held, against another process too.
                if (g.number() == 5) {
                    Process other = start(alias, calls, 1, "none", "0", "a");
                    other.getInputStream().readAllBytes();
                    assertTrue(other.waitFor(60, TimeUnit.SECONDS));
                    seen.add(other.exitValue() + " " + Files.readString(dir.resolve("child-a.err")));
                }
            } catch (Exception e) {
                throw new IllegalStateException(e);
            }
        }).run();
        assertEquals(JournalChild.line(outer), seen.get(0));
        assertTrue(seen.get(1).startsWith("1 ") && seen.get(1).contains("is in use"), seen.get(1));
        assertEquals(0, Files.size(calls), "the refused process evaluated nothing");
        JournalFiles.assertIntact(file, 2, GENERATIONS);
    }

    private Process start(Path journal, Path calls, int parallelism, String point, String at, String label)
            throws Exception {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "-Djava.library.path=" + System.getProperty("java.library.path"), "-cp",
                location(JournalChild.class) + File.pathSeparator + location(Optimizer.class) + File.pathSeparator
                        + location(Class.forName("org.sqlite.JDBC")),
                JournalChild.class.getName(), journal.toString(), calls.toString(), Integer.toString(parallelism), point,
                at, label));
        return new ProcessBuilder(command).redirectError(dir.resolve("child-" + label + ".err").toFile()).start();
    }

    private static String location(Class<?> type) throws Exception {
        return new File(type.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
    }

    /** Reads the child's output up to the line, which it prints once it waits at its kill point. */
    private static void awaitLine(Process child, String wanted) throws Exception {
        BufferedReader out = new BufferedReader(new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8));
        for (String line = out.readLine(); ; line = out.readLine()) {
            assertFalse(line == null, "the child ended before printing " + wanted);
            if (line.equals(wanted)) return;
        }
    }

    /** SIGKILL, as kill -9 sends it, and wait for the child to be gone. */
    private static void killHard(Process child) throws Exception {
        Process kill = new ProcessBuilder("kill", "-KILL", Long.toString(child.pid())).start();
        assertEquals(0, kill.waitFor());
        assertTrue(child.waitFor(30, TimeUnit.SECONDS));
        assertEquals(128 + 9, child.exitValue(), "killed by SIGKILL");
    }

    private List<String> finish(Process child) throws Exception {
        String out = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(child.waitFor(60, TimeUnit.SECONDS));
        String errors = "";
        for (File f : dir.toFile().listFiles((d, n) -> n.endsWith(".err"))) errors += Files.readString(f.toPath());
        assertEquals(0, child.exitValue(), "child failed: " + out + errors);
        assertFalse(errors.contains("WARNING"), errors);
        return List.of(out.split("\\R"));
    }
}
