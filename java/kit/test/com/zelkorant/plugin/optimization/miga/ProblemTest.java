package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;

import org.junit.jupiter.api.Test;

/**
 * Each variable's own bounds and bits reach the library: every design lies on that variable's
 * grid, bounds given the other way round included.
 */
class ProblemTest {
    @Test
    void perVariableBoundsAndBitsShapeEveryDesign() {
        List<Variable> variables = List.of(new Variable(0, 1, 1), new Variable(-5, -4, 3), new Variable(20, 10, 8));
        Problem problem = Problem.of(variables);
        assertEquals(3, problem.variableCount());
        assertEquals(12, problem.chromosomeLength());
        int[] designs = {0};
        DesignObjective check = x -> {
            designs[0]++;
            assertEquals(3, x.length);
            for (int v = 0; v < 3; v++) {
                Variable variable = variables.get(v);
                double steps = (1L << variable.bits()) - 1;
                double k = (x[v] - variable.lower()) / (variable.upper() - variable.lower()) * steps;
                assertTrue(k >= 0 && k <= steps, "variable " + v + " = " + x[v]);
                assertEquals(Math.rint(k), k, 1e-9, "variable " + v + " = " + x[v] + " is off its grid");
            }
            return Math.abs(x[1] + 4.5) + x[2];
        };
        Result result = Runs.small(Optimizer.minimizing(problem, check)).run();
        assertEquals(1200, designs[0]);
        assertEquals(10, result.bestDesign()[2]);
    }
}
