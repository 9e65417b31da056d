package com.zelkorant.plugin.optimization.miga.dashboard;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * One run's row of the journal, as the dashboard shows it: what its key says (problem,
 * settings, seed, label) read apart again, and what was counted of its generations so far.
 */
final class RunInfo {
    private static final Pattern SETTING = Pattern.compile("(\\w+)=([^,]+)");
    private static final Pattern VARIABLE = Pattern.compile(
            "Variable\\[lower=([^,\\]]+), upper=([^,\\]]+), bits=(\\d+)\\]");
    private static final Pattern FUNCTION = Pattern.compile("^\\./run function (\\S+)");
    private static final Pattern COMMAND = Pattern.compile("^\\./run command \\[(.*)\\] variables \\[(.*?)\\]");
    private static final Pattern FAILURE = Pattern.compile("\\] on failure (\\w+)");
    /** The user's --label, which ends the label as its length and its text. */
    private static final Pattern USER_LABEL = Pattern.compile(" label (\\d+):", Pattern.DOTALL);

    final long id;
    final String key;
    final String label;
    final String goal;
    final String problem;
    final String settingsText;
    final long seed;
    final int generations;
    final int designsPerGeneration;
    final int variables;
    final String created;

    /** Where each stage after the first begins: {first generation, stage}. */
    final List<int[]> stageStarts = new ArrayList<>();

    int recorded;
    String firstCommit;
    String lastCommit;
    /** Generations whose values {@link #best} covers. */
    int bestRead;
    double best = Double.NaN;

    RunInfo(long id, String key, String label, String goal, String problem, String settingsText, long seed,
            int generations, int designsPerGeneration, int variables, String created) {
        this.id = id;
        this.key = key;
        this.label = label;
        this.goal = goal;
        this.problem = problem;
        this.settingsText = settingsText;
        this.seed = seed;
        this.generations = generations;
        this.designsPerGeneration = designsPerGeneration;
        this.variables = variables;
        this.created = created;
    }

    private String name;

    /** What the counts of the generations table say now. */
    void counted(int generationCount, String first, String last) {
        recorded = generationCount;
        firstCommit = first;
        lastCommit = last;
    }

    /** Takes {@code value} as the best when it is better. */
    void offer(double value) {
        if (Double.isNaN(value)) return;
        if (Double.isNaN(best) || (minimize() ? value < best : value > best)) best = value;
    }

    /** The run's name in the files beside the journal. */
    String name() {
        if (name == null) name = RunFiles.runName(key);
        return name;
    }

    boolean minimize() {
        return !"MAXIMIZE".equalsIgnoreCase(goal);
    }

    /** The library's settings of the key, by name, as text. */
    Map<String, String> settings() {
        Map<String, String> settings = new LinkedHashMap<>();
        Matcher matcher = SETTING.matcher(settingsText == null ? "" : settingsText);
        while (matcher.find()) settings.put(matcher.group(1), matcher.group(2).trim());
        settings.put("seed", Long.toString(seed));
        settings.put("goal", minimize() ? "minimize" : "maximize");
        settings.put("variables", Integer.toString(variables));
        List<String[]> bounds = bounds();
        if (!bounds.isEmpty() && uniform(bounds)) {
            settings.put("lower", bounds.get(0)[0]);
            settings.put("upper", bounds.get(0)[1]);
            settings.put("bits", bounds.get(0)[2]);
        }
        return settings;
    }

    int islands() {
        try {
            return Integer.parseInt(settings().getOrDefault("islands", "1"));
        } catch (NumberFormatException e) {
            return 1;
        }
    }

    /** The test function or the program the label names, or the label itself. */
    String objective() {
        if (label == null) return "";
        Matcher function = FUNCTION.matcher(label);
        if (function.find()) return function.group(1);
        Matcher command = COMMAND.matcher(label);
        if (command.find()) return String.join(" ", command.group(1).split(", "));
        return label;
    }

    /** The variables' names: those the label records, or x1, x2, ... */
    List<String> names() {
        List<String> names = new ArrayList<>();
        Matcher command = label == null ? null : COMMAND.matcher(label);
        if (command != null && command.find()) {
            for (String name : command.group(2).split(", ")) if (!name.isBlank()) names.add(name.trim());
        }
        return names.size() == variables ? names : defaultNames();
    }

    private List<String> defaultNames() {
        List<String> names = new ArrayList<>();
        for (int i = 1; i <= variables; i++) names.add("x" + i);
        return names;
    }

    /**
     * The ./run command that makes this run again (and resumes or reports it from the journal),
     * or null when the run was not made by ./run. The variables of a program that have names of
     * their own, or bounds of their own, go into a file that the command writes first.
     */
    String command(Path journal) {
        if (label == null) return null;
        Map<String, String> settings = settings();
        List<String[]> bounds = bounds();
        Matcher function = FUNCTION.matcher(label);
        Matcher command = COMMAND.matcher(label);
        StringBuilder text = new StringBuilder();
        String[][] options = {{"islands", "islands"}, {"population", "populationSize"},
            {"generations", "generations"}, {"crossover", "crossoverRate"}, {"mutation", "mutationRate"},
            {"migration-rate", "migrationRate"}, {"migration-interval", "migrationInterval"}, {"elite", "eliteSize"},
            {"tournament", "relativeTournamentSize"}, {"seed", "seed"}};
        boolean uniform = settings.containsKey("lower");
        List<String> names = names();
        boolean named = !names.equals(defaultNames());
        if (function.find() && uniform) {
            text.append("./run --function ").append(quote(function.group(1)));
        } else if (command.find() && !bounds.isEmpty()) {
            if (named || !uniform) {
                // The variables as --variables read them, in a file that the command writes first.
                text.append("printf '%s\\n' name,lower,upper,bits");
                for (int i = 0; i < variables; i++)
                    text.append(' ').append(quote(names.get(i) + "," + String.join(",", bounds.get(i))));
                text.append(" > variables.csv && ");
            }
            text.append("./run --command ").append(quote(String.join(" ", command.group(1).split(", "))));
            if (named || !uniform) text.append(" --variables variables.csv");
        } else {
            return null;
        }
        if (text.indexOf("--variables") < 0) {
            for (String option : new String[] {"dimensions=variables", "bits=bits", "lower=lower", "upper=upper"}) {
                String[] pair = option.split("=");
                text.append(" --").append(pair[0]).append(' ').append(quote(settings.get(pair[1])));
            }
        }
        for (String[] option : options) {
            String value = settings.get(option[1]);
            if (value != null) text.append(" --").append(option[0]).append(' ').append(quote(value));
        }
        text.append(stagesOption(settings.get("stages")));
        Matcher failure = FAILURE.matcher(label);
        if (failure.find() && !failure.group(1).equals("stop")) text.append(" --on-failure ").append(failure.group(1));
        String userLabel = userLabel();
        if (userLabel != null) text.append(" --label ").append(quote(userLabel));
        text.append(" --journal ").append(quote(journal.toString()));
        return text.toString();
    }

    /**
     * The --stages of the key's schedule: none for the kit's own (which extends stage 1), 100 for
     * a run of one stage (whose key names no stages), else each stage's share in percent.
     */
    private static String stagesOption(String schedule) {
        if (schedule == null) return " --stages 100";
        if (schedule.endsWith(" extending stage 1")) return "";
        StringBuilder percents = new StringBuilder();
        for (String fraction : schedule.split("/")) {
            if (percents.length() > 0) percents.append(',');
            percents.append(new java.math.BigDecimal(fraction.trim()).movePointRight(2).stripTrailingZeros()
                    .toPlainString());
        }
        return " --stages " + percents;
    }

    /** The --label that ends the label, or null. */
    private String userLabel() {
        Matcher matcher = USER_LABEL.matcher(label);
        while (matcher.find()) {
            String digits = matcher.group(1);
            if (digits.length() < 10 && matcher.end() + Integer.parseInt(digits) == label.length())
                return label.substring(matcher.end());
        }
        return null;
    }

    private List<String[]> bounds() {
        List<String[]> bounds = new ArrayList<>();
        Matcher matcher = VARIABLE.matcher(problem == null ? "" : problem);
        while (matcher.find()) bounds.add(new String[] {matcher.group(1), matcher.group(2), matcher.group(3)});
        return bounds.size() == variables ? bounds : List.of();
    }

    private static boolean uniform(List<String[]> bounds) {
        for (String[] b : bounds) {
            for (int i = 0; i < 3; i++) if (!b[i].equals(bounds.get(0)[i])) return false;
        }
        return true;
    }

    /** A word for a POSIX shell: as it is when it is plain, else in single quotes. */
    static String quote(String word) {
        if (word.matches("[A-Za-z0-9_./=:+,-]+")) return word;
        return "'" + word.replace("'", "'\\''") + "'";
    }
}
