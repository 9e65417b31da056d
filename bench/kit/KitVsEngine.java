package com.zelkorant.plugin.optimization.miga.bench;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * What the kit adds to the engine: W through the kit in this JVM against the native engine
 * benchmark of W (ozv-miga-native-bench, the engine on its in-process host), interleaved in
 * one run. Each round times the fastest of {@code runs} kit runs and then runs the native
 * benchmark of W once (its runs for at least 2 s), whose figure is its own fastest run; the
 * ratio is kit / engine.
 * Twenty kit runs warm the JVM up first (the JIT needs them) and are not counted.
 *
 * Usage: KitVsEngine NATIVE-BENCH [rounds=5] [runs=5]
 */
public final class KitVsEngine {
    private KitVsEngine() {
    }

    /** The summary's row of W: workload, draws, engine ms, ... */
    private static final Pattern RUN_MS = Pattern.compile("^W\\s+\\d+\\s+([0-9.]+)", Pattern.MULTILINE);

    static double engineMillis(String nativeBench) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(nativeBench, "--benchmark_filter=^engine/W/", "--benchmark_color=false")
                .redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        if (process.waitFor() != 0) throw new IOException(nativeBench + " failed");
        Matcher m = RUN_MS.matcher(output);
        if (!m.find()) throw new IOException("no row of W in the native benchmark's summary");
        return Double.parseDouble(m.group(1));
    }

    static double kitMillis(int runs) {
        double best = Double.POSITIVE_INFINITY;
        for (int r = 0; r < runs; r++) {
            long start = System.nanoTime();
            KitW.workload(W::rastrigin, 1).run();
            best = Math.min(best, (System.nanoTime() - start) / 1e6);
        }
        return best;
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        String nativeBench = args[0];
        int rounds = args.length > 1 ? Integer.parseInt(args[1]) : 5;
        int runs = args.length > 2 ? Integer.parseInt(args[2]) : 5;
        kitMillis(20);
        List<Double> ratios = new ArrayList<>();
        for (int round = 1; round <= rounds; round++) {
            double kit = kitMillis(runs);
            double engine = engineMillis(nativeBench);
            ratios.add(kit / engine);
            System.out.printf(Locale.ROOT, "round %d: kit %.1f ms, engine %.1f ms, kit / engine = %.3f%n", round, kit,
                    engine, kit / engine);
        }
        double[] sorted = ratios.stream().mapToDouble(Double::doubleValue).sorted().toArray();
        System.out.printf(Locale.ROOT, "kit / engine: median %.3f, range %.3f .. %.3f over %d rounds%n",
                sorted[sorted.length / 2], sorted[0], sorted[sorted.length - 1], sorted.length);
        System.out.println("load average: " + Arrays.toString(
                java.nio.file.Files.readString(java.nio.file.Path.of("/proc/loadavg")).trim().split(" ", 4)));
    }
}
