package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * A command line with two bad values is told of the same one first whichever group of options
 * each belongs to: the groups' checks run in one fixed order.
 */
class ValidationOrderTest {

    /** Two bad values each, across the boundaries of the groups; the option reported first. */
    static Stream<Arguments> twoBadValues() {
        return Stream.of(
                Arguments.of(List.of("--eval-timeout", "1s", "--dimensions", "0"), "--eval-timeout"),
                Arguments.of(List.of("--bits", "40", "--islands", "0"), "--bits"),
                Arguments.of(List.of("--island-threads", "0", "--mpi", "--threads", "2"), "--island-threads"),
                Arguments.of(List.of("--mpi", "--threads", "2", "--target", "NaN"), "--threads"),
                Arguments.of(List.of("--max-evaluations", "0", "--runs", "0"), "--max-evaluations"),
                Arguments.of(List.of("--jobs", "0", "--progress-every", "0"), "--jobs"),
                Arguments.of(List.of("--progress-every", "0", "--lower", "Infinity"), "--progress-every"),
                Arguments.of(List.of("--lower", "5", "--upper", "1", "--plot", "chart.jpg"), "--lower"),
                Arguments.of(List.of("--plot", "chart.jpg", "--dimensions", "100000000"), "--plot"));
    }

    @ParameterizedTest
    @MethodSource("twoBadValues")
    void theFirstBadValueReportedIsTheSame(List<String> args, String first) {
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(2, outcome.status(), outcome::toString);
        String line = outcome.errLines().get(0);
        assertTrue(line.contains("Invalid value for option '" + first + "'"), line);
    }
}
