package com.zelkorant.plugin.optimization.miga;

import static com.zelkorant.plugin.optimization.miga.Checks.assertMessageContains;
import static com.zelkorant.plugin.optimization.miga.Checks.assertResultIsBestSent;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.Arrays;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/** Which arguments a call rejects before anything runs, which it accepts, and that it never writes them. */
class ArgumentTest {

    /** A valid call: five variables of 4 bits, two islands of six, three generations. */
    private static RunArgs valid() {
        return RunArgs.of(-1.0, 1.0, 4, 4, 4, 4, 4).population(6).islands(2).elite(2).migration(0.5, 2)
                .generations(3).tournament(0.5);
    }

    private static Arguments rejects(String name, Consumer<RunArgs> change, String... shown) {
        return Arguments.of(name, change, shown);
    }

    private static double[] doubles(int n) {
        return new double[n];
    }

    private static int[] ones(int n) {
        int[] bits = new int[n];
        Arrays.fill(bits, 1);
        return bits;
    }

    static Stream<Arguments> rejected() {
        return Stream.of(
                rejects("variableCount -1", a -> a.variableCount = -1, "variableCount", "-1"),
                rejects("variableCount MIN_VALUE", a -> a.variableCount = Integer.MIN_VALUE, "variableCount", "-2147483648"),
                rejects("lowerBounds null", a -> a.lowerBounds = null, "lowerBounds", "null"),
                rejects("upperBounds null", a -> a.upperBounds = null, "upperBounds", "null"),
                rejects("bitsPerVariable null", a -> a.bitsPerVariable = null, "bitsPerVariable", "null"),
                rejects("lowerBounds of 3 for 5 variables", a -> a.lowerBounds = doubles(3), "lowerBounds", "3"),
                rejects("upperBounds of 3 for 5 variables", a -> a.upperBounds = doubles(3), "upperBounds", "3"),
                rejects("bitsPerVariable of 3 for 5 variables", a -> a.bitsPerVariable = ones(3), "bitsPerVariable", "3"),
                rejects("bitsPerVariable[2] 33", a -> a.bitsPerVariable[2] = 33, "bitsPerVariable[2]", "33"),
                rejects("bitsPerVariable[0] -1", a -> a.bitsPerVariable[0] = -1, "bitsPerVariable[0]", "-1"),
                rejects("bitsPerVariable[4] MIN_VALUE", a -> a.bitsPerVariable[4] = Integer.MIN_VALUE, "bitsPerVariable[4]", "-2147483648"),
                rejects("populationSize 0", a -> a.populationSize = 0, "populationSize", "0"),
                rejects("populationSize -3", a -> a.populationSize = -3, "populationSize", "-3"),
                rejects("islandCount 0", a -> a.islandCount = 0, "islandCount", "0"),
                rejects("islandCount -1", a -> a.islandCount = -1, "islandCount", "-1"),
                rejects("generationCount 0", a -> a.generationCount = 0, "generationCount", "0"),
                rejects("generationCount -7", a -> a.generationCount = -7, "generationCount", "-7"),
                rejects("migrationInterval 0 with 2 generations", a -> { a.migrationInterval = 0; a.generationCount = 2; },
                        "migrationInterval", "0"),
                rejects("eliteSize -1", a -> a.eliteSize = -1, "eliteSize", "-1"),
                rejects("relativeTournamentSize NaN", a -> a.relativeTournamentSize = Double.NaN, "relativeTournamentSize", "NaN"),
                rejects("relativeTournamentSize +Infinity", a -> a.relativeTournamentSize = Double.POSITIVE_INFINITY,
                        "relativeTournamentSize", "Infinity"),
                rejects("relativeTournamentSize -Infinity", a -> a.relativeTournamentSize = Double.NEGATIVE_INFINITY,
                        "relativeTournamentSize", "-Infinity"),
                rejects("tournament size above the int range", a -> a.relativeTournamentSize = 1e10, "relativeTournamentSize"),
                rejects("tournament size just above the int range", a -> { a.populationSize = 2; a.relativeTournamentSize = 1073741824.0; },
                        "relativeTournamentSize"),
                rejects("tournament size below the int range", a -> a.relativeTournamentSize = -1e10, "relativeTournamentSize"),
                rejects("tournament size -3", a -> a.relativeTournamentSize = -0.5, "relativeTournamentSize", "-0.5"),
                rejects("tournament size -1", a -> { a.populationSize = 4; a.relativeTournamentSize = -0.25; },
                        "relativeTournamentSize"),
                rejects("migrationRate NaN", a -> a.migrationRate = Double.NaN, "migrationRate", "NaN"),
                rejects("migrationRate +Infinity", a -> a.migrationRate = Double.POSITIVE_INFINITY, "migrationRate", "Infinity"),
                rejects("migrant count 9 of 6", a -> a.migrationRate = 1.5, "migrationRate", "1.5"),
                rejects("migrant count 7 of 6", a -> a.migrationRate = 7.0 / 6, "migrationRate"),
                rejects("migrant count -3", a -> a.migrationRate = -0.5, "migrationRate", "-0.5"),
                rejects("migrant count above the int range", a -> a.migrationRate = 1e10, "migrationRate"),
                rejects("populationSize x islandCount overflows", a -> { a.populationSize = 65536; a.islandCount = 65536; a.eliteSize = 0; },
                        "populationSize", "islandCount"),
                rejects("populationSize x islandCount just overflows", a -> {
                        a.populationSize = 46341; a.islandCount = 46341; a.eliteSize = 0; a.migrationRate = 0; },
                        "populationSize", "islandCount"),
                rejects("variableCount x populationSize x islandCount wraps to 0", a -> {
                        a.variableCount = 4; a.populationSize = 32768; a.islandCount = 32768; a.eliteSize = 0; a.migrationRate = 0; },
                        "variableCount"),
                rejects("variableCount x populationSize overflows", a -> {
                        a.variableCount = 70000; a.lowerBounds = doubles(70000); a.upperBounds = doubles(70000);
                        a.bitsPerVariable = ones(70000); a.populationSize = 40000; a.islandCount = 1; a.eliteSize = 0;
                        a.migrationRate = 0; },
                        "variableCount", "populationSize"),
                rejects("the selection pool of populationSize + eliteSize overflows", a -> {
                        a.variableCount = 1; a.lowerBounds = doubles(1); a.upperBounds = doubles(1);
                        a.bitsPerVariable = ones(1); a.populationSize = 2_000_000_000; a.islandCount = 1;
                        a.eliteSize = 1_000_000_000; a.relativeTournamentSize = 1e-9; a.migrationRate = 0; },
                        "populationSize", "eliteSize", "1000000000"));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("rejected")
    void anInvalidArgumentIsRejectedBeforeAnyCallback(String name, Consumer<RunArgs> change, String[] shown) {
        RunArgs args = valid();
        change.accept(args);
        RecordingHost host = new RecordingHost(RecordingHost.constant(0.3), RecordingHost.fixed());

        IllegalArgumentException thrown = assertThrows(IllegalArgumentException.class, () -> args.runOn(host));

        assertMessageContains(thrown, shown);
        assertEquals(0, host.log().size(), "no host callback");
    }

    private static Arguments accepts(String name, Consumer<RunArgs> change) {
        return Arguments.of(name, change);
    }

    static Stream<Arguments> accepted() {
        return Stream.of(
                accepts("the valid base", a -> { }),
                accepts("no variables", a -> { a.variableCount = 0; a.lowerBounds = doubles(0); a.upperBounds = doubles(0);
                        a.bitsPerVariable = new int[0]; }),
                accepts("no variables, longer arrays", a -> a.variableCount = 0),
                accepts("entries past variableCount are not read", a -> { a.variableCount = 3; a.bitsPerVariable[3] = 99;
                        a.bitsPerVariable[4] = -5; a.lowerBounds[4] = Double.NaN; }),
                accepts("widths 0 and 32", a -> { a.bitsPerVariable[0] = 0; a.bitsPerVariable[3] = 32; }),
                accepts("bounds in reverse order", a -> { a.lowerBounds = new double[] {1, 2, 3, 4, 5};
                        a.upperBounds = new double[] {-1, -2, -3, -4, -5}; }),
                accepts("equal bounds", a -> a.upperBounds = a.lowerBounds.clone()),
                accepts("eliteSize 0", a -> a.eliteSize = 0),
                accepts("eliteSize above half the population is clamped", a -> a.eliteSize = 100),
                accepts("relativeTournamentSize 0 becomes one entrant", a -> a.relativeTournamentSize = 0.0),
                accepts("tournament size -0.6 truncates to 0 and becomes 1", a -> a.relativeTournamentSize = -0.1),
                accepts("tournament larger than the pool", a -> a.relativeTournamentSize = 20.0),
                accepts("migrationRate 0", a -> a.migrationRate = 0.0),
                accepts("migrationRate 1", a -> a.migrationRate = 1.0),
                accepts("migrant count -0.6 truncates to 0", a -> a.migrationRate = -0.1),
                accepts("rates outside 0..1", a -> { a.crossoverRate = -1.0; a.mutationRate = 2.0; }),
                accepts("NaN rates", a -> { a.crossoverRate = Double.NaN; a.mutationRate = Double.NaN; }),
                accepts("negative migrationInterval", a -> { a.migrationInterval = -2; a.generationCount = 4; }),
                accepts("migrationInterval 0 with one generation", a -> { a.migrationInterval = 0; a.generationCount = 1; }),
                accepts("migrationInterval 1", a -> { a.migrationInterval = 1; a.generationCount = 4; }),
                accepts("one island of one", a -> { a.populationSize = 1; a.islandCount = 1; a.eliteSize = 0; }));
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("accepted")
    void anAcceptedArgumentSetRunsToTheEnd(String name, Consumer<RunArgs> change) {
        RunArgs args = valid();
        change.accept(args);
        int count = args.designCount();
        RecordingHost.Evaluator objective = args.variableCount == 0
                ? (g, designs) -> { double[] f = new double[count]; Arrays.fill(f, -g); return f; }
                : RecordingHost.perDesign(args.variableCount, RecordingHost::negativeSphere);
        RecordingHost host = new RecordingHost(RecordingHost.seeded(name.hashCode()), objective);

        double[] result = args.runOn(host);

        assertEquals(args.generationCount, host.batchCount(), "evaluations");
        for (RecordingHost.Call batch : host.batches()) {
            assertEquals(args.variableCount * count, batch.designs.length, "doubles per batch");
        }
        assertResultIsBestSent(host, result, args.variableCount, count);
    }

    @Test
    void theArgumentArraysAreLeftUnchanged() {
        RunArgs args = valid().generations(6).migration(0.5, 2);
        args.lowerBounds = new double[] {-1, -2.5, 0, 1e-3, -7};
        args.upperBounds = new double[] {1, 2.5, 3, 2e-3, 7};
        args.bitsPerVariable = new int[] {1, 8, 0, 32, 5};
        RunArgs before = args.copy();

        double[] result = args.runOn(new RecordingHost(RecordingHost.seeded(1),
                RecordingHost.perDesign(5, RecordingHost::negativeSphere)));
        assertEquals(5, result.length);
        assertUnchanged(before, args);

        RecordingHost.Evaluator objective = RecordingHost.perDesign(5, RecordingHost::negativeSphere);
        RecordingHost failing = new RecordingHost(RecordingHost.seeded(2), (g, designs) -> {
            if (g == 3) {
                throw new IllegalStateException("stop");
            }
            return objective.evaluate(g, designs);
        });
        assertThrows(IllegalStateException.class, () -> args.runOn(failing));
        assertUnchanged(before, args);
    }

    private static void assertUnchanged(RunArgs before, RunArgs after) {
        assertArrayEquals(before.lowerBounds, after.lowerBounds, "lowerBounds");
        assertArrayEquals(before.upperBounds, after.upperBounds, "upperBounds");
        assertArrayEquals(before.bitsPerVariable, after.bitsPerVariable, "bitsPerVariable");
    }

    @Test
    void theResultHasExactlyVariableCountElements() {
        for (int v = 0; v <= 4; v++) {
            RunArgs args = valid().generations(2);
            args.variableCount = v;
            double[] result = args.runOn(new RecordingHost(RecordingHost.seeded(v),
                    (g, designs) -> new double[args.designCount()]));
            assertEquals(v, result.length, "variableCount " + v + " with arrays of 5");
            assertTrue(Arrays.stream(result).allMatch(x -> x >= -1.0 && x <= 1.0), "within the bounds");
        }
    }
}
