package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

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
        Matcher at = Pattern.compile("at generation (\\d+) of 60").matcher(resumed.out());
        assertTrue(at.find() && at.group(1).startsWith("3"), resumed.out());
        assertEquals(finalOutput(reference.out()), finalOutput(resumed.out()));
        // The replayed generations called nothing, and the cache spared some of the others.
        Matcher calls = Pattern.compile("objective calls: (\\d+) of 1200 evaluations").matcher(resumed.out());
        assertTrue(calls.find(), resumed.out());
        int called = Integer.parseInt(calls.group(1));
        assertTrue(called > 0 && called < (61 - Integer.parseInt(at.group(1))) * 20, resumed.out());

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

    /** The journal is never an output: the same path twice, or an output over an existing journal, is refused. */
    @Test
    void noOutputOverwritesAJournal() throws Exception {
        Path journal = dir.resolve("runs.db");
        List<String> small = List.of("--generations", "2", "--islands", "1", "--population", "4", "--quiet");
        assertEquals(0, Cli.run(Cli.with(small, List.of("--journal", journal.toString())).toArray(String[]::new)).status());
        byte[] kept = Files.readAllBytes(journal);
        List<List<String>> cases = List.of(
                List.of("--csv", journal.toString(), "--journal", journal.toString()),
                List.of("--plot", dir.resolve("same.svg").toString(), "--journal", dir.resolve("same.svg").toString()),
                // an existing journal, or any SQLite file, without --journal
                List.of("--json", journal.toString()));
        for (List<String> own : cases) {
            Cli.Outcome refused = Cli.run(Cli.with(small, own).toArray(String[]::new));
            assertEquals(2, refused.status(), refused.toString());
            assertEquals(2, refused.errLines().size(), refused.toString());
            assertTrue(refused.errLines().get(0).contains("'" + own.get(0) + "': '" + own.get(1) + "' "), refused.toString());
            assertEquals("", refused.out(), "nothing ran");
        }
        assertTrue(Arrays.equals(kept, Files.readAllBytes(journal)), "the journal is untouched");
        assertTrue(Files.notExists(dir.resolve("same.svg")));
        // still the journal of that run, replayed whole
        Cli.Outcome again = Cli.run(Cli.with(small, List.of("--journal", journal.toString(), "--cache")).toArray(String[]::new));
        assertTrue(again.out().contains("objective calls: 0 of 8 evaluations"), again.toString());
    }

    /** With a file on standard output, what the journal says of each compared value goes to standard error. */
    @Test
    void theJournalsLinesKeepOffAFileOnStandardOutput() {
        String[] args = {"--compare", "population=4,6", "--generations", "2", "--islands", "1", "--journal",
                dir.resolve("runs.db").toString(), "--csv", "-"};
        Cli.Outcome first = Cli.run(args);
        Cli.Outcome again = Cli.run(args);
        assertEquals(0, again.status(), again.toString());
        assertEquals(withoutTimes(first.out()), withoutTimes(again.out()));
        for (int run = 1; run <= 2; run++)
            assertTrue(again.err().contains("run " + run + " of " + dir.resolve("runs.db") + " (seed 1) is already complete"),
                    again.toString());
    }

    /** A journal that cannot be made is refused before the first evaluation, as an output file is. */
    @ParameterizedTest
    @ValueSource(strings = {"missing/runs.db", "file/runs.db", "read-only/runs.db"})
    void aJournalThatCannotBeWrittenExitsTwoBeforeAnyEvaluation(String path) throws Exception {
        Files.writeString(dir.resolve("file"), "a regular file where a directory should be\n");
        Path readOnly = Files.createDirectory(dir.resolve("read-only"));
        readOnly.toFile().setWritable(false);
        // root writes to a read-only directory all the same: the case means nothing then
        assumeTrue(!path.startsWith("read-only") || !Files.isWritable(readOnly), "skipped under root");
        Path journal = dir.resolve(path);
        // the program would leave a file behind at its first evaluation
        Cli.Outcome outcome = Cli.run("--command", "touch " + dir.resolve("evaluated"), "--lower", "0", "--upper", "1",
                "--dimensions", "1", "--journal", journal.toString());
        assertEquals(2, outcome.status(), outcome.toString());
        assertEquals(2, outcome.errLines().size(), outcome.toString());
        assertTrue(outcome.errLines().get(0).contains("'--journal': '" + journal + "' cannot be written: "), outcome.toString());
        assertEquals("", outcome.out());
        assertTrue(!Files.exists(dir.resolve("evaluated")) && !Files.exists(journal));
    }

    /**
     * An edited program, or an edited file that an argument names, is a new run of the journal
     * rather than a replay of the old values; --label tells apart what no file shows.
     */
    @Test
    void anEditedProgramIsANewRunAndTheLabelIsPartOfTheKey() throws Exception {
        Path program = dir.resolve("objective.sh");
        for (String command : List.of(program + " {x}", "sh " + program + " {x}")) {
            Files.writeString(program, "#!/bin/sh\necho 1\n");
            assertTrue(program.toFile().setExecutable(true));
            List<String> args = new ArrayList<>(List.of("--command", command, "--lower", "0", "--upper", "1",
                    "--dimensions", "1", "--islands", "1", "--population", "3", "--generations", "2",
                    "--journal", dir.resolve("programs.db").toString()));
            assertEquals("best value 1", last(Cli.run(args.toArray(String[]::new))));
            Files.writeString(program, "#!/bin/sh\necho 2\n");
            Cli.Outcome edited = Cli.run(args.toArray(String[]::new));
            assertEquals("best value 2", last(edited), command);
            assertTrue(!edited.out().contains("already complete"), edited.out());
            assertTrue(Cli.run(args.toArray(String[]::new)).out().contains("already complete"), command);
            args.addAll(List.of("--label", "solver 2.1"));
            assertTrue(!Cli.run(args.toArray(String[]::new)).out().contains("already complete"), command);
            assertTrue(Cli.run(args.toArray(String[]::new)).out().contains("already complete"), command);
        }
    }

    /** --cache says how many evaluations reached the objective; the JSON has it and the journal's settings. */
    @Test
    void theCacheSaysHowManyEvaluationsCalledTheObjective() {
        // Two bits of one variable: four distinct designs in 1000 evaluations.
        Cli.Outcome outcome = Cli.run("--dimensions", "1", "--bits", "2", "--islands", "2", "--population", "50",
                "--generations", "10", "--cache", "--label", "bench \"a\"", "--json", "-");
        assertEquals(0, outcome.status(), outcome.toString());
        assertTrue(outcome.err().contains("\nobjective calls: 4 of 1000 evaluations\n"), outcome.toString());
        assertTrue(outcome.out().contains("\"objectiveCalls\": 4,"), outcome.out());
        assertTrue(outcome.out().contains("\"cache\": true, \"journal\": null, \"label\": \"bench \\\"a\\\"\"}"), outcome.out());
    }

    private static String last(Cli.Outcome outcome) {
        List<String> lines = outcome.outLines();
        return lines.isEmpty() ? outcome.toString() : lines.get(lines.size() - 1);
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
                && !l.contains("is already complete") && !l.startsWith("objective calls: ")).map(l -> l.replaceAll("[0-9.]+ s$", "T s"))
                .collect(Collectors.joining("\n"));
    }

    /** The CSV without its elapsed-seconds column. */
    private static String withoutTimes(Path csv) throws Exception {
        return withoutTimes(Files.readString(csv));
    }

    private static String withoutTimes(String csv) {
        List<String> lines = csv.lines().toList();
        int column = List.of(lines.get(0).split(",")).indexOf("elapsed_seconds");
        return lines.stream().map(l -> {
            List<String> cells = new ArrayList<>(List.of(l.split(",", -1)));
            cells.remove(column);
            return String.join(",", cells);
        }).collect(Collectors.joining("\n"));
    }

    private static List<String> childCommand(List<String> args) throws Exception {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Djava.library.path=" + System.getProperty("java.library.path"), "-jar",
                new File(Main.class.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath()));
        command.addAll(args);
        return command;
    }
}
