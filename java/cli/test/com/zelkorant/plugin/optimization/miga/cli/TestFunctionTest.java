package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.SplittableRandom;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.MethodSource;

/** The built-in functions: their values, their known optima, and a short run on each. */
class TestFunctionTest {

    /** Values worked out by hand from each function's definition. */
    static Stream<Arguments> knownValues() {
        return Stream.of(
                Arguments.of(TestFunction.SPHERE, new double[] {1, 2}, 5.0),
                Arguments.of(TestFunction.RASTRIGIN, new double[] {1, 1}, 2.0),
                Arguments.of(TestFunction.RASTRIGIN, new double[] {0.5}, 20.25),
                Arguments.of(TestFunction.ROSENBROCK, new double[] {0, 0}, 1.0),
                Arguments.of(TestFunction.ROSENBROCK, new double[] {-1, 1, 1}, 4.0),
                Arguments.of(TestFunction.GRIEWANK, new double[] {2 * Math.PI, 0}, Math.PI * Math.PI / 1000),
                Arguments.of(TestFunction.ACKLEY, new double[] {1, 1}, 20 * (1 - Math.exp(-0.2))),
                Arguments.of(TestFunction.SCHWEFEL, new double[] {0, 0}, 2 * 418.982887272433799),
                Arguments.of(TestFunction.LEVY, new double[] {-3}, 1.0),
                Arguments.of(TestFunction.LEVY, new double[] {-3, -3}, 2 + 10 * Math.sin(1) * Math.sin(1)),
                Arguments.of(TestFunction.ZAKHAROV, new double[] {1, 1}, 2 + 2.25 + 2.25 * 2.25));
    }

    @ParameterizedTest
    @MethodSource("knownValues")
    void valuesMatchTheDefinitions(TestFunction f, double[] x, double expected) {
        assertEquals(expected, f.value(x), 1e-9 * Math.max(1, Math.abs(expected)));
    }

    @ParameterizedTest
    @EnumSource(TestFunction.class)
    void theKnownOptimumHasTheKnownValueAndNothingInTheDomainIsLower(TestFunction f) {
        for (int n : new int[] {1, 2, 7}) {
            double[] optimum = f.optimum(n);
            assertEquals(f.optimumValue(), f.value(optimum), 1e-9 * n, f + " in " + n + " dimensions");
            for (double v : optimum) assertTrue(v >= f.lower() && v <= f.upper(), "optimum inside the domain");
        }
        SplittableRandom random = new SplittableRandom(7);
        double[] x = new double[4];
        for (int sample = 0; sample < 20_000; sample++) {
            for (int i = 0; i < x.length; i++) x[i] = f.lower() + random.nextDouble() * (f.upper() - f.lower());
            double value = f.value(x);
            assertTrue(value >= f.optimumValue() - 1e-9, () -> f + " below its optimum at " + java.util.Arrays.toString(x));
        }
    }

    @ParameterizedTest
    @EnumSource(TestFunction.class)
    void aShortRunImprovesOnItsFirstGeneration(TestFunction f, @TempDir Path dir) throws Exception {
        Path csv = dir.resolve("history.csv");
        Cli.Outcome outcome = Cli.run("--function", f.label(), "--dimensions", "5", "--islands", "4",
                "--population", "20", "--generations", "30", "--quiet", "--csv", csv.toString());
        assertEquals(0, outcome.status(), outcome::toString);
        List<String> rows = Files.readAllLines(csv);
        double firstBest = Double.parseDouble(rows.get(1).split(",")[3]);
        double lastBest = Double.parseDouble(rows.get(rows.size() - 1).split(",")[4]);
        assertTrue(lastBest < firstBest, f + ": " + lastBest + " after 30 generations, " + firstBest + " in the first");
        assertTrue(lastBest >= f.optimumValue() - 1e-9, f + " went below its optimum");
        assertTrue(outcome.outLines().get(outcome.outLines().size() - 1).contains("known optimum of " + f.label()));
    }
}
