package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The elite clamp line goes to the native standard output, which System.setOut cannot capture,
 * so each case runs in a child JVM and reads its standard output.
 */
class EliteClampTest {

    private static final Pattern CLAMP = Pattern.compile("Elite Size adjusted to (-?\\d+) in MGA");

    @ParameterizedTest(name = "P {0}, E {1}, {2} generation(s)")
    @CsvSource(nullValues = "none", value = {
            "10, 6, 1, 5, RESULT",
            "7, 4, 1, 3, RESULT",
            "1, 3, 1, 0, RESULT",
            "1, 1, 2, 0, RESULT",
            "10, 5, 1, none, RESULT",
            "10, 0, 1, none, RESULT",
            "10, 6, 0, none, THREW java.lang.IllegalArgumentException",
            "10, -1, 1, none, THREW java.lang.IllegalArgumentException"})
    void theClampLineIsPrintedOnceWithTheNewSize(int populationSize, int eliteSize, int generations, Integer printed,
            String outcome) throws Exception {
        List<String> out = runChild(populationSize, eliteSize, generations);

        List<String> clampLines = new ArrayList<>();
        for (String line : out) {
            if (line.contains("Elite Size")) {
                clampLines.add(line);
            }
        }
        int before = out.indexOf("BEFORE");
        int after = out.indexOf("AFTER");
        assertTrue(before >= 0 && after > before, "child output: " + out);
        assertTrue(out.get(after - 3).startsWith(outcome), "outcome in " + out);
        if (printed == null) {
            assertEquals(List.of(), clampLines, "no clamp line");
            return;
        }
        assertEquals(1, clampLines.size(), "exactly one clamp line in " + out);
        Matcher m = CLAMP.matcher(clampLines.get(0));
        assertTrue(m.matches(), "the line reads exactly \"Elite Size adjusted to N in MGA\": " + clampLines.get(0));
        assertEquals(printed.intValue(), Integer.parseInt(m.group(1)));
        int at = out.indexOf(clampLines.get(0));
        assertTrue(before < at && at < after - 3, "the line is flushed during the call: " + out);

        RunArgs args = EliteClampMain.run(populationSize, eliteSize, generations);
        assertEquals(printed.intValue(), args.clampedElite());
        if (generations == 1) {
            assertEquals("DRAWS " + (args.initialDraws() + args.selectionDraws()), out.get(after - 2),
                    "the run uses the clamped archive size");
        }
    }

    private static List<String> runChild(int populationSize, int eliteSize, int generations) throws Exception {
        return ChildJvm.run(EliteClampMain.class, List.of(), Integer.toString(populationSize),
                Integer.toString(eliteSize), Integer.toString(generations));
    }
}
