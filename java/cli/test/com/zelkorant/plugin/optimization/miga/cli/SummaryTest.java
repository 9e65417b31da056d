package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Quartiles between the sorted values, whatever the order they come in. */
class SummaryTest {
    static Stream<Arguments> cases() {
        return Stream.of(
                Arguments.of(new double[] {7}, new double[] {7, 7, 7, 7, 7}),
                Arguments.of(new double[] {4, 1, 3, 2}, new double[] {1, 1.75, 2.5, 3.25, 4}),
                Arguments.of(new double[] {10, 0}, new double[] {0, 2.5, 5, 7.5, 10}),
                Arguments.of(new double[] {5, 1, 4, 2, 3, 9, 0}, new double[] {0, 1.5, 3, 4.5, 9}));
    }

    @ParameterizedTest
    @MethodSource("cases")
    void quartiles(double[] values, double[] expected) {
        Summary s = Summary.of(values);
        assertEquals(expected[0], s.min());
        assertEquals(expected[1], s.lowerQuartile(), 1e-12);
        assertEquals(expected[2], s.median(), 1e-12);
        assertEquals(expected[3], s.upperQuartile(), 1e-12);
        assertEquals(expected[4], s.max());
    }
}
