package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Generation;
import java.io.IOException;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.util.List;
import java.util.Locale;

/**
 * The per-generation history as CSV with a header row: generation, evaluations, elapsed
 * seconds, batch best, best so far and each island's best, and for a program's runs the best
 * design so far by variable. With several runs each row starts with its seed, and with
 * --compare with the compared setting's value.
 */
final class HistoryCsv {
    private HistoryCsv() {}

    static void write(OutputStream stream, Experiment experiment) throws IOException {
        String setting = experiment.comparedSetting();
        boolean repeated = experiment.repeated();
        int islands = 0;
        List<String> names = List.of();
        for (Experiment.Variant v : experiment.variants) {
            islands = Math.max(islands, v.settings().islands);
            // A program's runs also give the best design so far, a column per variable.
            if (v.settings().commandWords() != null && v.settings().dimensions > names.size())
                names = v.settings().variableNames();
        }
        // Not closed: the stream may be standard output, which the command still needs.
        PrintWriter out = new PrintWriter(new OutputStreamWriter(stream, StandardCharsets.UTF_8));
        StringBuilder header = new StringBuilder();
        if (setting != null) header.append(setting).append(',');
        if (repeated) header.append("seed,");
        header.append("generation,evaluations,elapsed_seconds,batch_best,best_so_far");
        for (int i = 1; i <= islands; i++) header.append(",island_").append(i);
        for (String name : names) header.append(",best_").append(name);
        out.print(header + "\n");
        for (Experiment.Group group : experiment.groups) {
            for (Experiment.Trial trial : group.trials()) {
                String prefix = (setting != null ? group.variant().value() + "," : "")
                        + (repeated ? trial.seed() + "," : "");
                for (Generation g : trial.result().history()) out.print(prefix + row(g, islands, names.size()) + "\n");
            }
        }
        out.flush();
        if (out.checkError()) throw new IOException("the write failed");
    }

    private static String row(Generation g, int islands, int variables) {
        StringBuilder row = new StringBuilder();
        row.append(g.number()).append(',').append(g.evaluations()).append(',')
                .append(String.format(Locale.ROOT, "%.6f", g.elapsed().toNanos() / 1e9)).append(',')
                .append(Numbers.exact(g.batchBest())).append(',').append(Numbers.exact(g.bestSoFar()));
        double[] bests = g.islandBests();
        for (int i = 0; i < islands; i++) {
            row.append(',');
            if (i < bests.length) row.append(Numbers.exact(bests[i]));
        }
        double[] design = g.bestDesign();
        for (int i = 0; i < variables; i++) {
            row.append(',');
            if (design != null && i < design.length) row.append(Numbers.exact(design[i]));
        }
        return row.toString();
    }
}
