package com.zelkorant.plugin.optimization.miga.cli;

import java.util.List;
import picocli.CommandLine;
import picocli.CommandLine.Model.ArgSpec;
import picocli.CommandLine.Model.OptionSpec;
import picocli.CommandLine.ParameterException;

/**
 * An option given twice, which the command refuses rather than let one value win: the message
 * names the option and both values, such as {@code --csv 'a.csv'} and {@code 'b.csv'}.
 */
final class RepeatedOption {
    private RepeatedOption() {}

    /** The failure in the command's words when it is a repeated option; any other as it is. */
    static ParameterException reworded(ParameterException failure, String[] args) {
        if (!(failure instanceof CommandLine.OverwrittenOptionException repeated)
                || !(repeated.getOverwritten() instanceof OptionSpec option))
            return failure;
        String name = option.longestName();
        List<String> first = repeated.getOverwritten().originalStringValues();
        String second = secondValue(option, args);
        String message = option.arity().max() == 0 || first.isEmpty() || second == null
                ? "option '" + name + "' is given twice: each option is given once"
                : "Invalid value for option '" + name + "': '" + second + "' repeats " + name + " '"
                        + first.get(first.size() - 1) + "': each option is given once";
        return new ParameterException(failure.getCommandLine(), message, failure, (ArgSpec) option, second);
    }

    /** The value of the option's second occurrence in the arguments, or null. */
    private static String secondValue(OptionSpec option, String[] args) {
        int seen = 0;
        for (int i = 0; i < args.length; i++) {
            if ("--".equals(args[i])) return null;
            for (String name : option.names()) {
                boolean attached = args[i].startsWith(name + "=");
                if (!attached && !args[i].equals(name)) continue;
                if (++seen == 2) return attached ? args[i].substring(name.length() + 1) : i + 1 < args.length ? args[i + 1] : null;
            }
        }
        return null;
    }
}
