package com.zelkorant.plugin.optimization.miga.dashboard;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.List;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The command that makes a run again, and the variables' names, from what its journal row holds. */
class RunInfoTest {
    private static final String SETTINGS = "islands=4, populationSize=20, generations=30, crossoverRate=1.0,"
            + " mutationRate=0.05, migrationRate=0.1, migrationInterval=5, eliteSize=2, relativeTournamentSize=0.1";

    private static RunInfo run(String label, String problem) {
        return run(label, problem, SETTINGS);
    }

    private static RunInfo run(String label, String problem, String settings) {
        return new RunInfo(1, "key", label, "MINIMIZE", problem, settings, 3, 30, 80, 2, "2026-01-01T00:00:00Z");
    }

    /** The schedule in the key's settings, and the --stages that gives it again. */
    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "0.72/0.28 extending stage 1 | ''",
        "0.7/0.15/0.15 | ' --stages 70,15,15'",
        "0.125/0.875 | ' --stages 12.5,87.5'",
    })
    void theStagesOfTheKeyAreGivenAgain(String schedule, String option) {
        RunInfo staged = run("./run function ackley", SAME, SETTINGS + ", stages=" + schedule);
        assertEquals("./run --function ackley" + BOUNDS + OPTIONS.replace(" --stages 100", "") + option
                + " --journal runs.db", staged.command(Path.of("runs.db")));
    }

    private static final String SAME = "Problem[Variable[lower=-5.12, upper=5.12, bits=16], Variable[lower=-5.12,"
            + " upper=5.12, bits=16]]";
    private static final String BOUNDS = " --dimensions 2 --bits 16 --lower -5.12 --upper 5.12";
    private static final String OPTIONS = " --islands 4 --population 20 --generations 30 --crossover 1.0"
            + " --mutation 0.05 --migration-rate 0.1 --migration-interval 5 --elite 2 --tournament 0.1 --seed 3"
            + " --stages 100";
    private static final String FILE = "printf '%s\\n' name,lower,upper,bits ";

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        // label | problem | the command up to the settings ('-' for none) | after them | names
        "./run function ackley | SAME | ./run --function ackley BOUNDS | --journal 'my runs.db' | x1 x2",
        "./run command [sim.sh, --mesh, {x}] variables [x1, x2] on failure nan | SAME"
                + " | ./run --command 'sim.sh --mesh {x}' BOUNDS | --on-failure nan --journal 'my runs.db' | x1 x2",
        "./run command [sim, {w}] variables [w, h] on failure stop files sim=ab12 label 7:v2 it's | SAME"
                + " | FILE w,-5.12,5.12,16 h,-5.12,5.12,16 > variables.csv && ./run --command 'sim {w}' --variables"
                + " variables.csv | --label 'v2 it'\\''s' --journal 'my runs.db' | w h",
        "./run command [sim, {x}] variables [x1, x2] on failure stop | UNEVEN | FILE x1,0.0,1.0,16 x2,0.0,2.0,8"
                + " > variables.csv && ./run --command 'sim {x}' --variables variables.csv | --journal 'my runs.db'"
                + " | x1 x2",
        "./run function sphere | UNEVEN | - | - | x1 x2",
        "made by a program of the kit | SAME | - | - | x1 x2",
    })
    void theCommandAndTheNamesComeFromTheLabelAndTheKey(String label, String problem, String before, String after,
            String names) {
        String uneven = "Problem[Variable[lower=0.0, upper=1.0, bits=16], Variable[lower=0.0, upper=2.0, bits=8]]";
        RunInfo run = run(label, problem.equals("SAME") ? SAME : uneven);
        String expected = before.equals("-") ? null
                : (before.replace("FILE ", FILE).replace(" BOUNDS", BOUNDS) + OPTIONS + " " + after);
        assertEquals(expected, run.command(Path.of("my runs.db")));
        assertEquals(List.of(names.split(" ")), run.names());
    }
}
