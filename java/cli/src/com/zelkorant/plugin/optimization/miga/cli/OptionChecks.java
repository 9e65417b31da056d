package com.zelkorant.plugin.optimization.miga.cli;

import java.util.List;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.ParameterException;

/**
 * The checks that the groups of options share: a value in its range, an option given on the
 * command line, and the message of a value that parses but that no run can use.
 */
final class OptionChecks {
    private OptionChecks() {}

    /** The most threads that --threads, --island-threads and --jobs may ask for, each. */
    static final int MAX_THREADS = 256;

    /** Whether the option was given on the command line of {@code spec}. */
    static boolean given(CommandSpec spec, String option) {
        if (spec == null) return false;
        CommandLine.ParseResult result = spec.commandLine().getParseResult();
        return result != null && result.hasMatchedOption(option);
    }

    /** The last value of the option as the command line gave it, or an empty text. */
    static String originalValue(CommandSpec spec, String option) {
        List<String> values = spec.commandLine().getParseResult().matchedOption(option).stringValues();
        return values.isEmpty() ? "" : values.get(values.size() - 1);
    }

    static void atMost(CommandSpec spec, String option, long value, long most) {
        if (value > most) throw invalid(spec, option, value, "is above the largest value " + most);
    }

    static void atLeast(CommandSpec spec, String option, long value, long least) {
        if (value < least) throw invalid(spec, option, value, "is below the least value " + least);
    }

    static void fraction(CommandSpec spec, String option, double value) {
        if (!(value >= 0.0 && value <= 1.0)) throw invalid(spec, option, value, "is not between 0 and 1");
    }

    static void finite(CommandSpec spec, String option, Double value) {
        if (value != null && !Double.isFinite(value)) throw invalid(spec, option, value, "is not a finite number");
    }

    /**
     * The refusal of the option's value, naming both; a number as it was written (nan, 1e-3)
     * when it is the option's own, otherwise as the output writes it.
     */
    static ParameterException invalid(CommandSpec spec, String option, Object value, String why) {
        String text = value instanceof Double d ? given(spec, option) ? originalValue(spec, option) : Numbers.compact(d)
                : String.valueOf(value);
        return new ParameterException(spec.commandLine(),
                "Invalid value for option '" + option + "': '" + text + "' " + why);
    }
}
