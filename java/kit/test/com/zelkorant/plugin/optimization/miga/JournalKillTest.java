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

    /**
     * A window of 0 commits every generation before the library sees it: the processes together
     * evaluate at most the one generation in flight twice. With a window, a kill loses the
     * generations that the writer had not yet committed as well (the cheap objective here never
     * fills the window, so that is anything up to the whole run), never a committed one.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = ';', value = {
        "during an evaluation; 1; 0; 15; evaluating 6; child",
        "right after a commit; 1; 0; 15; committed 6; child",
        "during the replay of a resumed run; 1; 0; 15; committed 9, replaying 4; child",
        "mid-way with a parallel objective; 4; 0; 15; evaluating 8; child",
        "inside the window, during an evaluation; 1; 1000; 15; evaluating 6; child",
        "inside the window, after a generation; 4; 1000; 15; committed 6; child",
        "inside the window, twice, the second time during the replay; 1; 1000; 15; committed 9, replaying 4; child",
        // Long enough that the run and its writer are still busy when the kill lands.
        "while the writer thread writes and commits; 1; 1000; 400; busy 3, busy 7, busy 11; child",
        // Stages of generations 1-6, 7-10 and 11-15.
        "in stage 1 of a staged run; 1; 0; 15; evaluating 3; staged",
        "in stage 2, then in its replay; 1; 0; 15; evaluating 8, replaying 7; staged",
        "at the end of stage 2, before the next stage's intervals; 1; 0; 15; committed 10; staged",
        "in stage 3 with a parallel objective; 4; 0; 15; evaluating 13; staged",
        "where an extending first stage may end; 1; 0; 15; committed 11, evaluating 12; extending",
        "in stage 2, inside the window; 1; 1000; 15; evaluating 8; staged",
    })
    void aKilledRunResumesAsIfNeverInterrupted(String name, int parallelism, int windowMillis, int generations,
            String kills, String label) throws Exception {
        Path journal = dir.resolve("runs.db");
        Path calls = dir.resolve("calls");
        for (String kill : kills.split(",\\s*")) {
            String[] point = kill.split(" ");
            Process child = start(journal, calls, parallelism, point[0], point[1], label, windowMillis, generations);
            awaitLine(child, "KILL ME");
            killHard(child);
        }
        List<String> lines = finish(start(journal, calls, parallelism, "none", "0", label, windowMillis, generations));
        assertEquals(JournalChild.line(JournalChild.settings(Runs.small(Runs::shiftedSphere).generations(generations),
                label).run()), lines.get(lines.size() - 1), "the resumed run's result and CSV");
        long counted = Files.size(calls);
        int killCount = kills.split(",").length;
        long most = windowMillis == 0 ? DESIGNS * (generations + 1) : DESIGNS * (generations + (long) killCount * generations);
        assertTrue(counted >= DESIGNS * generations && counted <= most, "objective calls of all the processes: " + counted);
        // The last process evaluated what the journal did not hold, and its result says so.
        String[] summary = lines.get(lines.size() - 2).split(" ");
        int replayed = Integer.parseInt(summary[3]);
        assertTrue(replayed >= 0 && replayed < generations, "generations replayed: " + replayed);
        if (windowMillis == 0) assertTrue(replayed > 0, "generations replayed: " + replayed);
        assertEquals((long) (generations - replayed) * DESIGNS, Long.parseLong(summary[1]));
        JournalFiles.assertIntact(journal, 1, generations);
    }

    /**
     * While another connection holds the file's write lock, the writer cannot write: the run
     * goes on until the queue is full and then waits, and a kill then loses what it held.
     */
    @Test
    void aRunWaitsOnAFullQueueAndAKillThereLosesNothingCommitted() throws Exception {
        Path journal = dir.resolve("full.db");
        Path calls = dir.resolve("calls");
        int generations = 40;
        // A first process records five generations, committed one by one.
        Process first = start(journal, calls, 1, "committed", "5", "child", 0, generations);
        awaitLine(first, "KILL ME");
        killHard(first);
        Process child;
        BufferedReader out;
        try (java.sql.Connection lock = JournalFiles.connect(journal)) {
            JournalFiles.execute(lock, "BEGIN IMMEDIATE");
            child = start(journal, calls, 1, "none", "0", "child", 1000, generations);
            out = new BufferedReader(new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8));
            // Generation 6 is the writer's, blocked on the lock; the queue then takes 7 to 22.
            int last = 5 + 1 + com.zelkorant.plugin.optimization.miga.journal.WriteBehindJournal.QUEUE_CAPACITY;
            for (String line = out.readLine(); !line.equals("generation " + last); line = out.readLine())
                assertFalse(line == null, "the child ended");
            Thread.sleep(1000);
            assertFalse(out.ready(), "the run went on past a full queue");
            killHard(child);
            JournalFiles.execute(lock, "ROLLBACK");
        }
        List<String> lines = finish(start(journal, calls, 1, "none", "0", "child", 1000, generations));
        assertEquals(JournalChild.line(Runs.small(Runs::shiftedSphere).generations(generations).run()),
                lines.get(lines.size() - 1));
        assertEquals("calls " + (generations - 5) * DESIGNS + " journal 5", lines.get(lines.size() - 2));
        JournalFiles.assertIntact(journal, 1, generations);
    }

    /**
     * A writer that cannot write (the disk full, as a file-size limit makes it) ends the run with
     * its error named, also when that is the last commit, at the end of the run; what it had
     * committed stays, and a run without the limit resumes from it. With a window of 0 the run
     * stops at the generation that could not be committed.
     */
    @ParameterizedTest(name = "window {0} ms")
    @CsvSource({"0", "1000"})
    void aWriterThatCannotWriteEndsTheRunWithTheErrorNamed(int windowMillis) throws Exception {
        Path journal = dir.resolve("full-disk.db");
        Path calls = dir.resolve("calls");
        int generations = 40;
        List<String> command = new ArrayList<>(List.of("bash", "-c", "ulimit -f 96 && exec \"$@\"", "bash"));
        command.addAll(childCommand(journal, calls, 1, "none", "0", "child", windowMillis, generations));
        Process child = new ProcessBuilder(command).redirectError(dir.resolve("limited.err").toFile()).start();
        String out = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(child.waitFor(60, TimeUnit.SECONDS));
        String errors = Files.readString(dir.resolve("limited.err"));
        Files.delete(dir.resolve("limited.err"));
        assertEquals(1, child.exitValue(), out + errors);
        assertTrue(errors.contains("journal " + journal) && errors.contains("could not be recorded")
                && (errors.contains("SQLITE_FULL") || errors.contains("SQLITE_IOERR")), errors);
        int printed = (int) out.lines().filter(l -> l.startsWith("generation ")).count();
        List<String> lines = finish(start(journal, calls, 1, "none", "0", "child", 0, generations));
        assertEquals(JournalChild.line(Runs.small(Runs::shiftedSphere).generations(generations).run()),
                lines.get(lines.size() - 1));
        String[] summary = lines.get(lines.size() - 2).split(" ");
        int replayed = Integer.parseInt(summary[3]);
        if (windowMillis == 0) assertEquals(printed, replayed, "generations that the limited run went through");
        else assertTrue(replayed <= printed, "replayed " + replayed + " of " + printed);
        assertEquals((long) (generations - replayed) * DESIGNS, Long.parseLong(summary[1]));
        JournalFiles.assertIntact(journal, 1, generations);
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

    /**
     * A kill while a run rewrites a version 1 journal to version 2 leaves the file of version 1
     * as it was, and the next run rewrites it and resumes. The old journal gets a filler run of
     * 500,000 design rows, so that the rewrite writes its log for a while before it commits.
     */
    @Test
    void aKillDuringTheRewriteOfAnOldJournalLeavesItOldAndWhole() throws Exception {
        Path file = dir.resolve("old.db");
        try (var fixture = JournalKillTest.class.getResourceAsStream("old-journal.db")) {
            Files.copy(fixture, file);
        }
        try (var c = JournalFiles.connect(file)) {
            JournalFiles.execute(c, "INSERT INTO runs (key, label, goal, problem, settings, seed, generations,"
                    + " designs_per_generation, variables, created) VALUES ('filler', 'filler', 'MINIMIZE', '', '', 0, 1000,"
                    + " 500, 4, '')");
            JournalFiles.execute(c, "INSERT INTO designs WITH RECURSIVE n (i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n"
                    + " WHERE i < 499999) SELECT 2, 1 + i / 500, i % 500, randomblob(32), i, i FROM n");
        }
        String oldRows = "SELECT count(*) || ' ' || sum(value_bits & 1048575) || ' ' || sum(unicode(hex(variables))) FROM designs";
        String before;
        try (var c = JournalFiles.connect(file)) {
            before = JournalFiles.single(c, oldRows);
        }
        Process child = start(file, dir.resolve("calls"), 1, "none", "0", "child");
        Path log = dir.resolve("old.db-wal");
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (child.isAlive() && !(Files.exists(log) && Files.size(log) > (1 << 20)) && System.nanoTime() < deadline)
            Thread.sleep(1);
        assertTrue(child.isAlive(), "the child was still rewriting the file when its log passed 1 MB");
        killHard(child);
        try (var c = JournalFiles.connect(file)) {
            assertEquals("ok", JournalFiles.single(c, "PRAGMA integrity_check"));
            assertEquals("1", JournalFiles.single(c, "PRAGMA user_version"));
            assertEquals("table", JournalFiles.single(c, "SELECT type FROM sqlite_master WHERE name = 'designs'"));
            assertEquals(before, JournalFiles.single(c, oldRows));
        }
        java.util.concurrent.atomic.AtomicLong calls = new java.util.concurrent.atomic.AtomicLong();
        Result resumed = Runs.small(x -> {
            calls.incrementAndGet();
            return Runs.shiftedSphere(x);
        }).islands(2).populationSize(10).generations(6).journal(file, "old").run();
        assertEquals(JournalChild.line(Runs.small(Runs::shiftedSphere).islands(2).populationSize(10).generations(6).run()),
                JournalChild.line(resumed));
        assertEquals(3 * 20, calls.get(), "only the generations that the old journal lacked were evaluated");
        try (var c = JournalFiles.connect(file)) {
            assertEquals("2", JournalFiles.single(c, "PRAGMA user_version"));
            assertEquals(before, JournalFiles.single(c, oldRows + " WHERE run = 2 OR generation <= 3"));
        }
    }

    private Process start(Path journal, Path calls, int parallelism, String point, String at, String label)
            throws Exception {
        return start(journal, calls, parallelism, point, at, label, 0, 0);
    }

    private Process start(Path journal, Path calls, int parallelism, String point, String at, String label,
            int windowMillis, int generations) throws Exception {
        return new ProcessBuilder(childCommand(journal, calls, parallelism, point, at, label, windowMillis, generations))
                .redirectError(dir.resolve("child-" + label + ".err").toFile()).start();
    }

    private static List<String> childCommand(Path journal, Path calls, int parallelism, String point, String at,
            String label, int windowMillis, int generations) throws Exception {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "-XX:-UsePerfData", "-Djava.library.path=" + System.getProperty("java.library.path"), "-cp",
                location(JournalChild.class) + File.pathSeparator + location(Optimizer.class) + File.pathSeparator
                        + location(Class.forName("org.sqlite.JDBC")),
                JournalChild.class.getName(), journal.toString(), calls.toString(), Integer.toString(parallelism), point,
                at, label, Integer.toString(windowMillis), Integer.toString(generations)));
        return command;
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
