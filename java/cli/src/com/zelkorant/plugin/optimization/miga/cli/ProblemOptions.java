package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Variable;
import java.util.ArrayList;
import java.util.List;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** The problem: how many variables, how each is encoded, and the domain they share. */
final class ProblemOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--dimensions", paramLabel = "N", defaultValue = "10",
            description = "Design variables (default: ${DEFAULT-VALUE}).")
    int dimensions;

    @Option(names = "--bits", paramLabel = "N", defaultValue = "16",
            description = "Bits that encode each variable, 1 to 32 (default: ${DEFAULT-VALUE}).")
    int bits;

    @Option(names = "--lower", paramLabel = "X",
            description = "Lower bound of every variable (default: the function's usual domain).")
    Double lower;

    @Option(names = "--upper", paramLabel = "X",
            description = "Upper bound of every variable (default: the function's usual domain).")
    Double upper;

    /** Checks the number of variables and their bits. */
    void validateSizes() {
        OptionChecks.atLeast(commandSpec, "--dimensions", dimensions, 1);
        if (bits < 1 || bits > 32) throw OptionChecks.invalid(commandSpec, "--bits", bits, "is not between 1 and 32");
    }

    /** Checks the bounds: finite, and the lower one below the upper one (the function's where not given). */
    void validateBounds(TestFunction function) {
        OptionChecks.finite(commandSpec, "--lower", lower);
        OptionChecks.finite(commandSpec, "--upper", upper);
        if (lowerBound(function) >= upperBound(function)) {
            String option = lower != null ? "--lower" : "--upper";
            throw OptionChecks.invalid(commandSpec, option, lower != null ? lower : upper, lower != null
                    ? "is not below the upper bound " + Numbers.compact(upperBound(function))
                    : "is not above the lower bound " + Numbers.compact(lowerBound(function)));
        }
    }

    double lowerBound(TestFunction function) {
        return lower != null ? lower : function.lower();
    }

    double upperBound(TestFunction function) {
        return upper != null ? upper : function.upper();
    }

    /** The problem of a run: the declared variables, or dimensions equal ones of the function's domain. */
    Problem problem(List<DesignVariables.Variable> variables, TestFunction function) {
        if (variables == null) return Problem.of(dimensions, lowerBound(function), upperBound(function), bits);
        List<Variable> list = new ArrayList<>();
        for (DesignVariables.Variable v : variables) list.add(new Variable(v.lower(), v.upper(), v.bits()));
        return Problem.of(list);
    }
}
