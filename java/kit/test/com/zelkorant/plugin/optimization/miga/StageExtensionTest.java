package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** When an extending first stage goes on: over the last tenth of the run, frequent improvements that add up to a fifth. */
class StageExtensionTest {
    /** A history whose best so far takes the given values, one per generation. */
    private static List<Generation> history(double... best) {
        List<Generation> history = new ArrayList<>();
        for (int g = 0; g < best.length; g++)
            history.add(new Generation(g + 1, 10L * (g + 1), best[g], best[g], null, Duration.ZERO, new double[] {best[g]}));
        return history;
    }

    static Stream<Arguments> cases() {
        double nan = Double.NaN;
        // A run of 40 generations: the window is its last 4.
        return Stream.of(
                Arguments.of("falling by a third, every generation", history(9, 9, 9, 8, 7, 6.5, 6), Goal.MINIMIZE, true),
                Arguments.of("falling by a third in 3 of 4", history(9, 9, 9, 8, 8, 7, 6), Goal.MINIMIZE, true),
                Arguments.of("in 2 of 4 only", history(9, 9, 9, 9, 8, 8, 6), Goal.MINIMIZE, false),
                Arguments.of("every generation but by less than a fifth", history(9, 9, 9, 8.8, 8.6, 8.4, 8.2), Goal.MINIMIZE, false),
                Arguments.of("rising fast, maximising", history(1, 1, 1, 1.1, 1.2, 1.3, 1.4), Goal.MAXIMIZE, true),
                Arguments.of("a negative best falling", history(-1, -1, -1, -1.1, -1.2, -1.3, -1.4), Goal.MINIMIZE, true),
                Arguments.of("from zero", history(0, 0, 0, -1, -2, -3, -4), Goal.MINIMIZE, false),
                Arguments.of("NaN a tenth ago", history(nan, nan, nan, 8, 7, 6, 5), Goal.MINIMIZE, false),
                Arguments.of("NaN now", history(nan, nan, nan, nan, nan, nan, nan), Goal.MINIMIZE, false));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void theFirstStageGoesOnOnlyWhileTheBestFallsFast(String name, List<Generation> history, Goal goal, boolean falling) {
        assertEquals(falling, StageExtension.stillFalling(history, 40, goal));
    }
}
