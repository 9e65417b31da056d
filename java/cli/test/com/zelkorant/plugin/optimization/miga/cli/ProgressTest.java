package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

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
    void theBarRedrawsOneLineWithTheRemainingTime() {
        String out = run("--progress", "bar").out();
        String bar = out.split("\n")[1];
        assertTrue(bar.startsWith("\rgeneration 1/20 ["), "the first generation is drawn at once: " + bar);
        String last = bar.substring(bar.lastIndexOf('\r') + 1);
        assertTrue(last.matches("generation 20/20 \\[=+\\] evaluations 600  best \\S+  .* evaluations/s  remaining 0s\\s*"),
                last);
    }

    @Test
    void quietPrintsOnlyTheResult() {
        List<String> lines = run("--quiet").outLines();
        assertEquals(3, lines.size(), String.join("\n", lines));
        assertTrue(lines.get(0).startsWith("completed: 20 generations"), lines.get(0));
    }
}
