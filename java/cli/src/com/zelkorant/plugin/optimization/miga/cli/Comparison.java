package com.zelkorant.plugin.optimization.miga.cli;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import picocli.CommandLine;
import picocli.CommandLine.ParameterException;

/**
 * The argument of --compare: one setting and the values to try, e.g. population=20,50,100, or
 * for the stages, whose values hold commas, stages=100;70,15,15.
 */
record Comparison(String setting, List<String> values) {

    static Comparison parse(String text, CommandLine line) {
        int equals = text.indexOf('=');
        String setting = equals < 0 ? text.trim() : text.substring(0, equals).trim();
        if (setting.startsWith("--")) setting = setting.substring(2);
        List<String> values = new ArrayList<>();
        if (equals >= 0) {
            // A schedule of stages holds commas itself: its values are split by semicolons.
            String separator = setting.equals("stages") ? ";" : ",";
            for (String value : text.substring(equals + 1).split(separator, -1)) values.add(value.trim());
        }
        if (equals < 0 || setting.isEmpty() || values.stream().anyMatch(String::isEmpty)) {
            throw invalid(line, text, "is not SETTING=VALUE,VALUE,... such as population=20,50,100");
        }
        if (!OptimizeCommand.COMPARABLE.contains(setting)) {
            throw invalid(line, text, "does not name a setting that can be compared: "
                    + String.join(", ", new java.util.TreeSet<>(OptimizeCommand.COMPARABLE)));
        }
        Set<String> distinct = new HashSet<>();
        for (String value : values) {
            if (!distinct.add(value)) throw invalid(line, text, "gives " + setting + "=" + value + " twice");
        }
        return new Comparison(setting, List.copyOf(values));
    }

    private static ParameterException invalid(CommandLine line, String text, String why) {
        return new ParameterException(line, "Invalid value for option '--compare': '" + text + "' " + why);
    }
}
