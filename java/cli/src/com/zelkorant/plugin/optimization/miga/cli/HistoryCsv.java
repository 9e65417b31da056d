package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Generation;
import java.io.IOException;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * The per-generation history as CSV in the kit's columns ({@link Generation#csvHeader}:
 * generation, evaluations, elapsed seconds, batch best, best so far, stage and each island's best),
 * the same as {@code Result.historyCsv()}, and for a program's runs the best design so far by
 * variable. With several runs each row starts with its seed, and with --compare with the
 * compared setting's value.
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
        header.append(Generation.csvHeader(islands));
        for (String name : names) header.append(",best_").append(name);
        out.print(header + "\n");
        for (Experiment.Group group : experiment.groups) {
            for (Experiment.Trial trial : group.trials()) {
                String prefix = (setting != null ? group.variant().value() + "," : "")
                        + (repeated ? trial.seed() + "," : "");
                for (Generation g : trial.result().history())
                    out.print(prefix + g.csvRow(islands) + design(g, names.size()) + "\n");
            }
        }
        out.flush();
        if (out.checkError()) throw new IOException("the write failed");
    }

    /** The best design so far, one column per variable of a program's run (none otherwise). */
    private static String design(Generation g, int variables) {
        StringBuilder cells = new StringBuilder();
        double[] design = g.bestDesign();
        for (int i = 0; i < variables; i++) {
            cells.append(',');
            if (design != null && i < design.length) cells.append(Numbers.exact(design[i]));
        }
        return cells.toString();
    }
}
