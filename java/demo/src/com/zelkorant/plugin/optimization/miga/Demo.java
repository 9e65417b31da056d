package com.zelkorant.plugin.optimization.miga;

import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.Locale;
import java.util.Map;
import java.util.function.ToDoubleFunction;

/** Minimises a standard test function with the native multi-island optimiser. */
public final class Demo {
    private Demo() {}

    private record TestFunction(String name, double lower, double upper, ToDoubleFunction<double[]> f) {}

    private static final Map<String, TestFunction> FUNCTIONS = new LinkedHashMap<>();

    static {
        FUNCTIONS.put("rastrigin", new TestFunction("rastrigin", -5.12, 5.12, TestFunctions::rastrigin));
        FUNCTIONS.put("rosenbrock", new TestFunction("rosenbrock", -2.048, 2.048, TestFunctions::rosenbrock));
        FUNCTIONS.put("sphere", new TestFunction("sphere", -5.12, 5.12, TestFunctions::sphere));
    }

    private static final String USAGE = """
            usage: ./run [option value]...
              --function NAME         rastrigin (default), rosenbrock or sphere
              --dimensions N          design variables (default 10)
              --bits N                bits per variable, 1..32 (default 16)
              --islands N             islands (default 10)
              --population N          individuals per island (default 50)
              --generations N         generations (default 200)
              --crossover RATE        crossover rate (default 1.0)
              --mutation RATE         per-bit mutation rate (default 1 / chromosome length)
              --migration-rate RATE   fraction of an island that emigrates (default 0.1)
              --migration-interval N  generations between migrations (default 5)
              --elite N               elite archive size per island (default 2)
              --tournament FRACTION   tournament size relative to the population (default 0.1)
              --seed N                seed of the host's random stream (default 1)
              --progress-every N      print progress every N generations, 0 for none (default 10)
            """;

    public static void main(String[] args) {
        Map<String, String> options = new LinkedHashMap<>();
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--help") || args[i].equals("-h")) {
                System.out.print(USAGE);
                return;
            }
            if (!args[i].startsWith("--") || i + 1 == args.length) fail("expected --option value, got " + args[i]);
            options.put(args[i].substring(2), args[++i]);
        }
        try {
            run(options);
        } catch (IllegalArgumentException e) {
            fail(e.getMessage());
        }
    }

    private static void run(Map<String, String> options) {
        TestFunction function = FUNCTIONS.get(options.getOrDefault("function", "rastrigin"));
        if (function == null) throw new IllegalArgumentException("unknown function " + options.get("function")
                + "; choose one of " + FUNCTIONS.keySet());
        int dimensions = integer(options, "dimensions", 10);
        int bits = integer(options, "bits", 16);
        int islands = integer(options, "islands", 10);
        int population = integer(options, "population", 50);
        int generations = integer(options, "generations", 200);
        double crossover = real(options, "crossover", 1.0);
        double mutation = real(options, "mutation", 1.0 / Math.max(1, dimensions * bits));
        double migrationRate = real(options, "migration-rate", 0.1);
        int migrationInterval = integer(options, "migration-interval", 5);
        int elite = integer(options, "elite", 2);
        double tournament = real(options, "tournament", 0.1);
        long seed = Long.parseLong(options.getOrDefault("seed", "1"));
        int progressEvery = integer(options, "progress-every", 10);
        for (String key : options.keySet()) {
            if (!USAGE.contains("--" + key + " ")) throw new IllegalArgumentException("unknown option --" + key);
        }
        if (dimensions < 0) throw new IllegalArgumentException("--dimensions must be at least 0");

        double[] lower = new double[dimensions];
        double[] upper = new double[dimensions];
        int[] bitsPerVariable = new int[dimensions];
        Arrays.fill(lower, function.lower());
        Arrays.fill(upper, function.upper());
        Arrays.fill(bitsPerVariable, bits);

        System.out.printf(Locale.ROOT, "%s in %d dimensions on [%s, %s]: %d islands of %d, %d generations, seed %d%n",
                function.name(), dimensions, function.lower(), function.upper(), islands, population, generations, seed);
        MIGA host = new MIGA(seed, function.f(), dimensions, progressEvery);
        host.initialize();
        double[] best = host.executeMIGA(dimensions, lower, upper, bitsPerVariable, population, islands, crossover,
                mutation, migrationRate, migrationInterval, generations, elite, tournament);
        System.out.printf(Locale.ROOT, "best design: %s%n", Arrays.toString(best));
        System.out.printf(Locale.ROOT, "%s(best design) = %.10g after %d evaluations%n",
                function.name(), function.f().applyAsDouble(best), host.evaluations());
    }

    private static int integer(Map<String, String> options, String key, int fallback) {
        String value = options.get(key);
        if (value == null) return fallback;
        try {
            return Integer.parseInt(value);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("--" + key + " expects a whole number, got " + value);
        }
    }

    private static double real(Map<String, String> options, String key, double fallback) {
        String value = options.get(key);
        if (value == null) return fallback;
        try {
            return Double.parseDouble(value);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("--" + key + " expects a number, got " + value);
        }
    }

    private static void fail(String message) {
        System.err.println("error: " + message);
        System.err.print(USAGE);
        System.exit(2);
    }
}
