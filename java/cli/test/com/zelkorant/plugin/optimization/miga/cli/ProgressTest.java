package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zelkorant.plugin.optimization.miga.Generation;
import java.time.Duration;
import java.util.List;
import org.junit.jupiter.api.Test;

/** What a run prints while it goes, in each progress mode. */
class ProgressTest {
    private static final String[] SMALL = {"--generations", "20", "--islands", "3", "--population", "10",
        "--progress-every", "5"};

    private static Cli.Outcome run(String... extra) {
        String[] args = java.util.stream.Stream.concat(java.util.Arrays.stream(SMALL), java.util.Arrays.stream(extra))
                .toArray(String[]::new);
        Cli.Outcome outcome = Cli.run(args);
        assertEquals(0, outcome.status(), outcome::toString);
        return outcome;
    }

    @Test
    void linesComeEveryNGenerationsBetweenTheSettingsAndTheResult() {
        List<String> lines = run("--progress", "lines").outLines();
        assertTrue(lines.get(0).startsWith("rastrigin in 10 dimensions on [-5.12, 5.12]: 3 islands of 10, 20 generations, seed 1"),
                lines.get(0));
        for (int i = 1; i <= 4; i++) {
            assertTrue(lines.get(i).matches("generation\\s+" + 5 * i + "\\s+evaluations\\s+" + 150 * i + "\\s.*"),
                    lines.get(i));
        }
        assertTrue(lines.get(5).startsWith("completed: 20 generations"), lines.get(5));
        assertEquals(8, lines.size());
    }

    @Test
    void theBarRedrawsOneLineThatFitsTheTerminal() {
        String out = run("--progress", "bar").out();
        String bar = out.split("\n")[1];
        assertTrue(bar.startsWith("\rgeneration 1/20 "), "the first generation is drawn at once: " + bar);
        String last = bar.substring(bar.lastIndexOf('\r') + 1);
        assertTrue(last.matches("generation 20/20 \\[=+\\] evaluations 600  best \\S+  .*remaining 0s\\s*"), last);
        for (String drawn : bar.split("\r")) assertTrue(drawn.length() < Progress.columns(), drawn);
    }

    /** On a narrow terminal the bar gives way piece by piece, and never wraps. */
    @Test
    void theBarFitsEveryWidth() {
        OptimizeCommand settings = new OptimizeCommand();
        settings.generations = 2000;
        settings.progressEvery = 10;
        Generation g = new Generation(1234, 61_700_000, 1.5, 1.2345678e-7, new double[] {0}, Duration.ofSeconds(95),
                new double[] {1.5});
        String label = "run 12/30 population=100 seed 17";
        for (int width = 10; width <= 200; width++) {
            String bar = new Progress(Progress.Mode.BAR, System.out, label, settings, false, width).bar(g);
            assertTrue(bar.length() < width, width + ": " + bar);
            if (width > 80) assertTrue(bar.contains("generation 1234/2000") && bar.contains("best 1.23457e-07"), bar);
            if (width >= 160) assertTrue(bar.contains("evaluations 61700000") && bar.contains("evaluations/s")
                    && bar.contains(" stage 1/2 "), bar);
        }
    }

    /** The width comes from $COLUMNS when the shell exports it. */
    @Test
    void aRealTerminalWidthIsRespected() throws Exception {
        ProcessBuilder builder = Processes.cli("--generations", "30", "--islands", "2", "--population", "5",
                "--progress", "bar");
        builder.environment().put("COLUMNS", "60");
        builder.redirectError(ProcessBuilder.Redirect.DISCARD);
        Process process = builder.start();
        String out = new String(process.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        assertEquals(0, process.waitFor(), out);
        String bar = out.split("\n")[1];
        assertTrue(bar.contains("generation 30/30"), bar);
        for (String drawn : bar.split("\r")) assertTrue(drawn.length() < 60, drawn.length() + ": " + drawn);
    }

    @Test
    void quietPrintsOnlyTheResult() {
        List<String> lines = run("--quiet").outLines();
        assertEquals(3, lines.size(), String.join("\n", lines));
        assertTrue(lines.get(0).startsWith("completed: 20 generations"), lines.get(0));
    }

    /** The JVM's own standard output under --quiet: the result alone, even where the elite is cut. */
    @Test
    void quietLeavesOnlyTheResultOnTheRealStandardOutput() throws Exception {
        ProcessBuilder builder = Processes.cli("--quiet", "--generations", "3", "--islands", "2", "--population", "10",
                "--elite", "30");
        Process process = builder.start();
        String out = new String(process.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        String err = new String(process.getErrorStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        assertEquals(0, process.waitFor(), out + err);
        List<String> lines = List.of(out.split("\n"));
        assertEquals(3, lines.size(), out);
        assertTrue(lines.get(0).startsWith("completed: 3 generations") && lines.get(2).startsWith("best value "), out);
        // Started with java -jar, the command names itself so.
        String jar = builder.command().get(builder.command().indexOf("-jar") + 1);
        assertEquals("java -jar " + jar + ": --elite 30 is above half of --population 10: each island keeps an elite of 5\n",
                err);
    }
}
