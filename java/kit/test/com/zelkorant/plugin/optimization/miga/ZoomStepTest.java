package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** The step between two stages on a last generation whose every value is known, and the schedule's arithmetic. */
class ZoomStepTest {
    /**
     * Eight variables, one case each: plain, reversed bounds, 32 bits at the upper edge, equal
     * bounds, 0 bits, clipped at the lower edge, limited by the stage's narrower interval, and
     * no spread at all.
     */
    private static final double[] LOWER = {0, 10, 0, 5, 0, 0, 0, 0};
    private static final double[] UPPER = {10, 0, 10, 5, 1, 10, 10, 10};
    private static final int[] BITS = {4, 4, 32, 8, 0, 4, 4, 4};
    private static final double[] STAGE_LOWER = {0, 10, 0, 5, 0, 0, 1, 0};
    private static final double[] STAGE_UPPER = {10, 0, 10, 5, 1, 10, 2, 10};
    private static final double[] BEST = {2.0, 3.0, 9.9999, 5, Double.NaN, 0.5, 1.5, 4.0};
    private static final double[] SECOND = {2.5, 3.25, 9.0, 5, Double.NaN, 0.75, 1.9, 4.0};
    /** A design whose value is NaN: were it among the best tenth, every interval would stay wide. */
    private static final double[] FAR = {9.5, 9.5, 0.5, 5, Double.NaN, 9.5, 1.0, 9.5};

    /** 20 designs: the best, the second, the NaN one, then 17 worse ones far away. */
    private static double[][] generation(double[] values) {
        double[] designs = new double[20 * 8];
        for (int d = 0; d < 20; d++) System.arraycopy(d == 0 ? BEST : d == 1 ? SECOND : FAR, 0, designs, d * 8, 8);
        return new double[][] {designs, values};
    }

    private static double[] values() {
        double[] values = new double[20];
        for (int d = 0; d < 20; d++) values[d] = d == 0 ? 1 : d == 1 ? 2 : d == 2 ? Double.NaN : 100 + d;
        return values;
    }

    @Test
    void theIntervalsOfTheFixtureAreTheOnesComputedByHand() {
        double[][] g = generation(values());
        ZoomStep.Bounds next = ZoomStep.next(LOWER, UPPER, BITS, STAGE_LOWER, STAGE_UPPER, g[0], g[1], Goal.MINIMIZE, BEST);
        double[] lower = next.lower();
        double[] upper = next.upper();
        // 0: spread 0.5, width 8 * 0.5 = 4, step 4/15, the best 7 steps above the low end: 2 - 28/15.
        assertEquals(2.0 / 15, lower[0], 1e-12);
        assertEquals(2.0 / 15 + 4, upper[0], 1e-12);
        // 1: reversed, spread 0.25, width 2, step 2/15: [3 - 14/15, 3 - 14/15 + 2] with its bounds the other way.
        assertEquals(61.0 / 15, lower[1], 1e-12);
        assertEquals(31.0 / 15, upper[1], 1e-12);
        // 2: 32 bits, width 8 * 0.9999 would end above 10: moved down by whole steps to end within a step of 10.
        double step = 7.9992 / (Math.scalb(1.0, 32) - 1);
        assertEquals(7.9992, upper[2] - lower[2], 1e-9);
        assertTrue(upper[2] <= 10 && upper[2] > 10 - step, "upper " + upper[2]);
        double stepsAbove = (BEST[2] - lower[2]) / step;
        assertEquals(Math.rint(stepsAbove), stepsAbove, 1e-3, "the best stays on the grid");
        // 3 and 4: equal bounds and 0 bits keep their intervals.
        assertEquals(List.of(5.0, 5.0, 0.0, 1.0), List.of(lower[3], upper[3], lower[4], upper[4]));
        // 5: width 2 from 0.5 - 14/15 < 0, moved up by 4 steps of 2/15: [0.1, 2.1], the best 3 steps up.
        assertEquals(0.1, lower[5], 1e-12);
        assertEquals(2.1, upper[5], 1e-12);
        // 6: 8 * 0.4 = 3.2, but never wider than the stage's 1: [1.5 - 7/15, 1.5 + 8/15].
        assertEquals(1.5 - 7.0 / 15, lower[6], 1e-12);
        assertEquals(1.5 + 8.0 / 15, upper[6], 1e-12);
        // 7: no spread: the narrowest width, 1e-9 of the original 10.
        assertEquals(1e-8, upper[7] - lower[7], 1e-14);
        assertEquals(4.0 - 7 * 1e-8 / 15, lower[7], 1e-15);
    }

    @Test
    void withoutANumberAmongTheValuesOrWithoutABestTheIntervalsStay() {
        double[] nan = new double[20];
        Arrays.fill(nan, Double.NaN);
        double[][] allNaN = generation(nan);
        for (ZoomStep.Bounds kept : List.of(
                ZoomStep.next(LOWER, UPPER, BITS, STAGE_LOWER, STAGE_UPPER, allNaN[0], allNaN[1], Goal.MINIMIZE, BEST),
                ZoomStep.next(LOWER, UPPER, BITS, STAGE_LOWER, STAGE_UPPER, allNaN[0], values(), Goal.MINIMIZE, null))) {
            assertArrayEquals(STAGE_LOWER, kept.lower());
            assertArrayEquals(STAGE_UPPER, kept.upper());
        }
    }

    @Test
    void theBestTenthFollowsTheGoalAndLeavesNaNOut() {
        double[] values = {3, Double.NaN, 1, 2, Double.NaN, 5, 4, 0, 6, 7, 8, 9};
        assertEquals(List.of(7, 2), ZoomStep.top(values, Goal.MINIMIZE));
        assertEquals(List.of(11, 10), ZoomStep.top(values, Goal.MAXIMIZE));
        assertEquals(List.of(1), ZoomStep.top(new double[] {Double.NaN, 5, Double.NaN}, Goal.MINIMIZE));
    }

    static Stream<Arguments> splits() {
        return Stream.of(
                Arguments.of(ZoomSchedule.DEFAULT, 200, List.of(144, 56)),
                Arguments.of(ZoomSchedule.DEFAULT, 1, List.of(1)),
                Arguments.of(ZoomSchedule.of(0.7, 0.15, 0.15), 200, List.of(140, 30, 30)),
                Arguments.of(ZoomSchedule.of(0.7, 0.15, 0.15), 201, List.of(140, 30, 31)),
                Arguments.of(ZoomSchedule.of(0.7, 0.15, 0.15), 10, List.of(7, 1, 2)),
                Arguments.of(ZoomSchedule.of(0.7, 0.15, 0.15), 3, List.of(2, 1)),
                Arguments.of(ZoomSchedule.of(0.8, 0.1, 0.1), 600, List.of(480, 60, 60)),
                Arguments.of(ZoomSchedule.SINGLE, 37, List.of(37)));
    }

    @ParameterizedTest
    @MethodSource("splits")
    void aScheduleSplitsTheGenerations(ZoomSchedule schedule, int generations, List<Integer> expected) {
        assertEquals(expected, schedule.split(generations));
    }

    @Test
    void anExtendingFirstStageMayRunToNinetyPercentAndTheLaterStagesShareTheRest() {
        ZoomSchedule three = ZoomSchedule.of(0.6, 0.3, 0.1).extendingFirstStage();
        assertEquals(List.of(60, 30, 10), three.split(100), "the plan is the schedule's own");
        assertEquals(90, three.longestFirstStage(100));
        assertEquals(60, ZoomSchedule.of(0.6, 0.3, 0.1).longestFirstStage(100), "a fixed first stage keeps its share");
        assertEquals(List.of(22, 8), three.splitAfter(100, 70), "30 left: 0.3 / 0.4 of them, then the rest");
        assertEquals(List.of(1, 1), three.splitAfter(10, 8));
        assertEquals(8, three.longestFirstStage(10), "a generation for each later stage");
        assertFalse(ZoomSchedule.SINGLE.extendingFirstStage().extendsFirstStage(), "one stage has nothing to extend");
        assertNotEquals(ZoomSchedule.of(0.72, 0.28), ZoomSchedule.DEFAULT);
        assertEquals("0.72/0.28 extending stage 1", ZoomSchedule.DEFAULT.toString());
    }

    @Test
    void theDefaultStrategyKeepsShortRunsInOneStage() {
        int least = Optimizer.STAGED_MINIMUM_GENERATIONS;
        assertEquals(List.of(least - 1), Optimizer.stagePlan(null, least - 1));
        assertEquals(ZoomSchedule.DEFAULT.split(least), Optimizer.stagePlan(null, least));
        assertEquals(List.of(7, 3), Optimizer.stagePlan(ZoomSchedule.DEFAULT, 10), "a given schedule is kept");
    }

    static Stream<Arguments> badSchedules() {
        return Stream.of(
                Arguments.of(new double[0], "at least one stage"),
                Arguments.of(new double[] {0.5, 0.6}, "sum to 1, got 1.1"),
                Arguments.of(new double[] {1.2, -0.2}, "stage 2's fraction must be a positive finite number, got -0.2"),
                Arguments.of(new double[] {0.5, 0, 0.5}, "got 0.0"),
                Arguments.of(new double[] {Double.NaN}, "got NaN"),
                Arguments.of(new double[] {Double.POSITIVE_INFINITY}, "got Infinity"));
    }

    @ParameterizedTest
    @MethodSource("badSchedules")
    void aBadScheduleIsRefusedNamingTheValue(double[] fractions, String message) {
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> ZoomSchedule.of(fractions));
        assertTrue(e.getMessage().contains(message), e.getMessage());
    }
}
