package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.RandomAccessFile;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.atomic.AtomicLong;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The journal in one process: bad files, replayed values kept exactly, and the evaluation cache. */
class JournalTest {
    @TempDir
    Path dir;

    /** Counts its calls; NaN and an infinity for some designs, so that the journal must keep them exactly. */
    private static DesignObjective counting(AtomicLong calls) {
        return x -> {
            calls.incrementAndGet();
            if (x[0] > 1.5) return Double.NaN;
            if (x[1] > 1.5) return Double.POSITIVE_INFINITY;
            return Runs.shiftedSphere(x);
        };
    }

    /** A complete journal of the small run, its WAL folded into the file so that the file is all there is. */
    private Path recordedRun(String name) throws Exception {
        Path file = dir.resolve(name);
        Runs.small(counting(new AtomicLong())).journal(file).run();
        JournalFiles.update(file, "PRAGMA wal_checkpoint(TRUNCATE)");
        return file;
    }

    @Test
    void aRecordedRunIsAnsweredFromTheJournalBitForBit() throws Exception {
        AtomicLong calls = new AtomicLong();
        Result plain = Runs.small(counting(calls)).run();
        Path file = dir.resolve("runs.db");
        Result first = Runs.small(counting(calls)).journal(file).run();
        calls.set(0);
        Result again = Runs.small(counting(calls)).journal(file).run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(first));
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(again));
        try (var c = JournalFiles.connect(file)) {
            long nan = Double.doubleToRawLongBits(Double.NaN);
            long infinity = Double.doubleToRawLongBits(Double.POSITIVE_INFINITY);
            assertFalse(JournalFiles.single(c, "SELECT count(*) FROM designs WHERE value_bits = " + nan).equals("0"));
            assertFalse(JournalFiles.single(c, "SELECT count(*) FROM designs WHERE value_bits = " + infinity).equals("0"));
        }
        assertEquals(0, calls.get(), "a complete run evaluates nothing");
        assertEquals(15, again.journalGenerations());
        assertEquals(0, again.objectiveCalls());
        assertEquals(first.evaluations(), again.evaluations());
        // Another label, goal, seed or random stream is another run in the same file.
        Runs.small(counting(calls)).journal(file, "simulator 2.1").run();
        Runs.small(Optimizer.maximizing(Runs.PROBLEM, counting(calls))).journal(file).run();
        Runs.small(counting(calls)).seed(2).journal(file).run();
        Result supplied = Runs.small(counting(calls)).random(new SplitMix64(1)::nextDouble).journal(file).run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(supplied));
        assertEquals(4 * 15 * 80, calls.get());
        // The journal answers on the caller's stream as on the seed's.
        Result suppliedAgain = Runs.small(counting(calls)).random(new SplitMix64(1)::nextDouble).journal(file).run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(suppliedAgain));
        assertEquals(15, suppliedAgain.journalGenerations());
        assertEquals(4 * 15 * 80, calls.get());
        JournalFiles.assertIntact(file, 5, 15);
    }

    @ParameterizedTest(name = "{0}")
    @CsvSource(delimiter = ';', value = {
        "text file; is not a run journal: not an SQLite database",
        "other SQLite database; is not a run journal: an SQLite database without the journal's mark",
        "newer schema version; has schema version 3, written by a newer ozv-miga",
        "truncated; is corrupted",
        "corrupted page; is corrupted",
        "corrupted value; is corrupted: run 1: generation 4 fails its checksum",
        "recorded designs differ; does not match this run: design 5 of generation 3 has variable 0",
        "short designs; is corrupted: run 1: the designs of generation 2 are malformed: 8 bytes of variables",
        "short values; is corrupted: run 1: the values of generation 5 are malformed: not an array of 80 integers",
        "missing designs; is corrupted: run 1: the designs of generation 6 are missing",
    })
    void aBadJournalFailsBeforeAnyEvaluationAndIsNotWritten(String bad, String message) throws Exception {
        Path file = dir.resolve("bad.db");
        switch (bad) {
            case "text file" -> Files.writeString(file, "generation,best\n1,0.5\n");
            case "other SQLite database" -> JournalFiles.update(file, "CREATE TABLE notes (text TEXT)");
            case "newer schema version" -> {
                Files.move(recordedRun("v.db"), file);
                JournalFiles.update(file, "PRAGMA user_version = 3");
            }
            case "truncated" -> {
                Path whole = recordedRun("whole.db");
                byte[] bytes = Files.readAllBytes(whole);
                Files.write(file, java.util.Arrays.copyOf(bytes, bytes.length / 2));
            }
            case "corrupted page" -> {
                Files.move(recordedRun("p.db"), file);
                overwrite(file, 4096 * 3, new byte[64]);
            }
            case "corrupted value" -> {
                Files.move(recordedRun("c.db"), file);
                JournalFiles.update(file, "UPDATE generation_designs SET value_bits = json_set(value_bits, '$[9]',"
                        + " json_extract(value_bits, '$[9]') + 1) WHERE number = 4");
            }
            case "recorded designs differ" -> {
                Files.move(recordedRun("d.db"), file);
                JournalFiles.overwriteBlob(file, "variables", 3, 5 * 4 * Double.BYTES, new byte[4 * Double.BYTES]);
            }
            case "short designs" -> {
                Files.move(recordedRun("s.db"), file);
                JournalFiles.update(file, "UPDATE generation_designs SET variables = zeroblob(8) WHERE number = 2");
            }
            case "short values" -> {
                Files.move(recordedRun("v5.db"), file);
                JournalFiles.update(file, "UPDATE generation_designs SET value_bits = json_remove(value_bits, '$[79]')"
                        + " WHERE number = 5");
            }
            case "missing designs" -> {
                Files.move(recordedRun("m.db"), file);
                JournalFiles.update(file, "DELETE FROM generation_designs WHERE number = 6");
            }
            default -> throw new IllegalArgumentException(bad);
        }
        byte[] before = Files.readAllBytes(file);
        AtomicLong calls = new AtomicLong();
        RuntimeException failure = assertThrows(RuntimeException.class,
                () -> Runs.small(counting(calls)).journal(file).run());
        assertTrue(failure instanceof IllegalArgumentException || failure instanceof OptimizationException,
                failure.toString());
        assertTrue(failure.getMessage().contains(file.toString()) && failure.getMessage().contains(message),
                failure.getMessage());
        assertEquals(0, calls.get(), "nothing was evaluated");
        assertArrayEquals(before, Files.readAllBytes(file), "the file was not written");
    }

    @Test
    void theCacheEvaluatesEachDistinctDesignOnceAndChangesNoResult() throws Exception {
        AtomicLong calls = new AtomicLong();
        Result plain = Runs.small(counting(calls)).run();
        calls.set(0);
        Result cached = Runs.small(counting(calls)).cacheEvaluations().run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(cached));
        assertEquals(calls.get(), cached.objectiveCalls());
        assertTrue(cached.objectiveCalls() < cached.evaluations(), cached.toString());
        assertEquals(plain.evaluations(), plain.objectiveCalls());

        // A batch objective receives only the designs that need a value, each once.
        AtomicLong batchDesigns = new AtomicLong();
        Result batch = Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, designs -> {
            double[] values = new double[designs.count()];
            java.util.Set<String> seen = new java.util.HashSet<>();
            for (int i = 0; i < values.length; i++) {
                double[] x = designs.copy(i);
                assertTrue(seen.add(java.util.Arrays.toString(x)), "a design sent twice in one batch");
                values[i] = counting(batchDesigns).evaluate(x);
            }
            return values;
        })).cacheEvaluations().run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(batch));
        assertEquals(cached.objectiveCalls(), batchDesigns.get());

        // With a journal, the designs it holds for the key are known to the cache of the resumed run.
        Path file = dir.resolve("cache.db");
        Runs.small(counting(calls)).generations(15).journal(file).run();
        JournalFiles.update(file, "DELETE FROM generation_designs WHERE number > 10");
        JournalFiles.update(file, "DELETE FROM generations WHERE number > 10");
        calls.set(0);
        Result resumed = Runs.small(counting(calls)).cacheEvaluations().journal(file).run();
        assertEquals(Runs.fingerprint(plain), Runs.fingerprint(resumed));
        assertEquals(10, resumed.journalGenerations());
        assertTrue(calls.get() < 5 * 80, "calls after the journal's generations: " + calls.get());
        assertFalse(calls.get() == 0);
    }

    /**
     * A batch objective is told the run's generation, not how often it was called: a resumed
     * run's first batch is its 11th generation (an MPI worker's failure names it so).
     */
    @Test
    void aBatchObjectiveIsToldTheRunsGenerationAfterAResume() throws Exception {
        Path file = dir.resolve("numbers.db");
        java.util.List<Integer> seen = new java.util.ArrayList<>();
        BatchObjective numbered = designs -> {
            seen.add(designs.generation());
            double[] values = new double[designs.count()];
            for (int i = 0; i < values.length; i++) values[i] = Runs.shiftedSphere(designs.copy(i));
            return values;
        };
        Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, numbered)).journal(file).run();
        assertEquals(java.util.stream.IntStream.rangeClosed(1, 15).boxed().toList(), seen);
        JournalFiles.update(file, "DELETE FROM generation_designs WHERE number > 10");
        JournalFiles.update(file, "DELETE FROM generations WHERE number > 10");
        seen.clear();
        Runs.small(Optimizer.minimizingBatch(Runs.PROBLEM, numbered)).journal(file).run();
        assertEquals(java.util.List.of(11, 12, 13, 14, 15), seen);
    }

    /**
     * With a window that never fills, the generations reach the file only by the commit at the
     * run's end, whatever ends it: every generation the run went through is then recorded.
     */
    @ParameterizedTest(name = "{0}")
    @CsvSource({"completed, 15", "stop signal, 7", "stop rule, 5", "failed objective, 8"})
    void theEndOfARunCommitsWhatItEvaluated(String end, int recorded) {
        Path file = dir.resolve("end.db");
        StopSignal signal = new StopSignal();
        AtomicLong calls = new AtomicLong();
        Optimizer.Builder builder = Runs.small(x -> {
            if (end.equals("failed objective") && calls.incrementAndGet() > 8 * 80) throw new IllegalStateException("down");
            return Runs.shiftedSphere(x);
        }).journal(file).journalWindow(java.time.Duration.ofDays(365)).stopSignal(signal).listener(g -> {
            if (end.equals("stop signal") && g.number() == 7) signal.stop();
        });
        if (end.equals("stop rule")) builder.limit(Limits.byEvaluations(5 * 80));
        if (end.equals("failed objective")) assertThrows(OptimizationException.class, builder::run);
        else assertEquals(recorded, builder.run().generations());
        Optimizer optimizer = builder.build();
        assertEquals(recorded, com.zelkorant.plugin.optimization.miga.journal.Journal.status(file, optimizer.runKey())
                .recordedGenerations());
    }

    /**
     * A journal of schema version 1 (a table row per design), of a run it recorded in part,
     * resumes; its designs read the same through the view that replaced the table.
     */
    @Test
    void aJournalOfAnEarlierVersionOpensAndResumes() throws Exception {
        Path file = dir.resolve("old.db");
        try (var fixture = JournalTest.class.getResourceAsStream("old-journal.db")) {
            Files.copy(fixture, file);
        }
        String rows = "SELECT group_concat(run || ' ' || generation || ' ' || design || ' ' || hex(variables) || ' '"
                + " || value_bits || ' ' || quote(value), ';') FROM (SELECT * FROM designs ORDER BY run, generation, design)";
        String before;
        try (var c = JournalFiles.connect(file)) {
            assertEquals("1", JournalFiles.single(c, "PRAGMA user_version"));
            before = JournalFiles.single(c, rows);
        }
        AtomicLong calls = new AtomicLong();
        Result resumed = old(x -> {
            calls.incrementAndGet();
            return Runs.shiftedSphere(x);
        }).journal(file, "old").run();
        assertEquals(JournalChild.line(old(Runs::shiftedSphere).run()), JournalChild.line(resumed));
        assertEquals(3, resumed.journalGenerations());
        assertEquals(3 * 20, calls.get(), "only the generations that the old journal lacked were evaluated");
        JournalFiles.assertIntact(file, 1, 6);
        try (var c = JournalFiles.connect(file)) {
            assertEquals("2", JournalFiles.single(c, "PRAGMA user_version"));
            assertEquals("view", JournalFiles.single(c, "SELECT type FROM sqlite_master WHERE name = 'designs'"));
            assertEquals(before, JournalFiles.single(c, rows.replace("FROM designs", "FROM designs WHERE generation <= 3")));
            assertEquals("120", JournalFiles.single(c, "SELECT count(*) FROM designs"));
        }
    }

    /** Values whose bits a journal must keep: NaN payloads of either sign, zeros, infinities, subnormals. */
    private static final long[] AWKWARD = {
        0x7FF0000000000001L, 0xFFF8000000000123L, 0x8000000000000000L, 0L, 0x7FF0000000000000L,
        0xFFF0000000000000L, 1L, 0x800FFFFFFFFFFFFFL, 0x7FEFFFFFFFFFFFFFL, Double.doubleToRawLongBits(-1.0 / 3),
        Double.doubleToRawLongBits(0.1), Double.doubleToRawLongBits(1e300),
    };

    private static long awkward(double[] x) {
        return AWKWARD[Math.floorMod(java.util.Arrays.hashCode(x), AWKWARD.length)];
    }

    /**
     * The view {@code designs} unpacks every design of every generation: its variables, the exact
     * bits of its value, and the value as a REAL (NULL for NaN), through the driver and through
     * the {@code sqlite3} shell alike; the run replays from them bit for bit.
     */
    @Test
    void theDesignsViewHoldsEveryDesignWithItsValueExactly() throws Exception {
        Path file = dir.resolve("view.db");
        Result first = Runs.small(x -> Double.longBitsToDouble(awkward(x))).journal(file).run();
        Result again = Runs.small(x -> Double.longBitsToDouble(awkward(x))).journal(file).run();
        assertEquals(Runs.fingerprint(first), Runs.fingerprint(again));
        assertEquals(0, again.objectiveCalls());
        java.util.Set<Long> seen = new java.util.HashSet<>();
        try (var c = JournalFiles.connect(file);
                var s = c.prepareStatement("SELECT variables, value_bits, value FROM designs");
                var r = s.executeQuery()) {
            int rows = 0;
            while (r.next()) {
                java.nio.ByteBuffer bytes = java.nio.ByteBuffer.wrap(r.getBytes(1)).order(java.nio.ByteOrder.LITTLE_ENDIAN);
                double[] x = new double[Runs.PROBLEM.variableCount()];
                for (int v = 0; v < x.length; v++) x[v] = bytes.getDouble();
                long bits = r.getLong(2);
                double value = r.getDouble(3);
                boolean isNull = r.wasNull();
                assertEquals(awkward(x), bits, "value bits of " + java.util.Arrays.toString(x));
                if (Double.isNaN(Double.longBitsToDouble(bits))) assertTrue(isNull, "NaN is NULL");
                else assertEquals(bits, Double.doubleToRawLongBits(value), "value of " + Long.toHexString(bits));
                seen.add(bits);
                rows++;
            }
            assertEquals(JournalFiles.single(c, "SELECT sum(designs) FROM generations"), Integer.toString(rows));
        }
        assertEquals(AWKWARD.length, seen.size(), "every awkward value occurred");
        String summary = "SELECT count(*), count(value), sum(value_bits & 65535), sum(length(variables)) FROM designs";
        Process shell = new ProcessBuilder("sqlite3", "-separator", " ", file.toString(), summary)
                .redirectErrorStream(true).start();
        String printed = new String(shell.getInputStream().readAllBytes()).trim();
        assertEquals(0, shell.waitFor(), printed);
        try (var c = JournalFiles.connect(file); var s = c.prepareStatement(summary); var r = s.executeQuery()) {
            assertTrue(r.next());
            assertEquals(r.getString(1) + " " + r.getString(2) + " " + r.getString(3) + " " + r.getString(4), printed);
        }
    }

    /** The run of the old journal: 2 islands of 10, 6 generations. */
    private static Optimizer.Builder old(DesignObjective objective) {
        return Runs.small(objective).islands(2).populationSize(10).generations(6);
    }

    private static void overwrite(Path file, long offset, byte[] bytes) throws Exception {
        try (RandomAccessFile f = new RandomAccessFile(file.toFile(), "rw")) {
            f.seek(offset);
            f.write(bytes);
        }
    }

}
