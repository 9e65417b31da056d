package com.zelkorant.plugin.optimization.miga.cli;

import java.io.File;
import java.util.Locale;
import picocli.CommandLine;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.Spec;

/** What a run shows while it goes and the files it writes: progress, history, plot and JSON. */
final class OutputOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    /** What --plot draws along the x-axis. */
    enum XAxis {
        GENERATIONS, EVALUATIONS;

        @Override
        public String toString() {
            return name().toLowerCase(Locale.ROOT);
        }
    }

    @Option(names = "--progress", paramLabel = "MODE", converter = ProgressModeConverter.class, defaultValue = "auto",
            description = "auto: a live bar on a terminal, lines otherwise; bar; or lines (default: ${DEFAULT-VALUE}).")
    Progress.Mode progress;

    @Option(names = "--progress-every", paramLabel = "N", defaultValue = "10",
            description = "Generations between progress lines (default: ${DEFAULT-VALUE}).")
    int progressEvery;

    @Option(names = {"-q", "--quiet"}, description = "Print only the result.")
    boolean quiet;

    @Option(names = "--csv", paramLabel = "FILE",
            description = "Write the history of every generation: number, evaluations, elapsed seconds, batch best, "
                    + "best so far and each island's best (with --runs or --compare, per seed); - for standard output.")
    File csv;

    @Option(names = "--plot", paramLabel = "FILE",
            description = "Draw the best so far against the generation, as SVG or PNG by the file's extension: one "
                    + "run with its islands, the median and quartile band of --runs, or one median per --compare value.")
    File plot;

    @Option(names = "--x-axis", paramLabel = "AXIS", converter = XAxisConverter.class, defaultValue = "generations",
            description = "What --plot draws along the x-axis: generations, or evaluations, which compares runs that "
                    + "spend different evaluations per generation (default: ${DEFAULT-VALUE}).")
    XAxis xAxis;

    @Option(names = "--plot-size", paramLabel = "WxH", converter = PlotSizeConverter.class, defaultValue = "800x500",
            description = "Size of the plot in pixels (default: ${DEFAULT-VALUE}).")
    PlotSize plotSize;

    @Option(names = "--json", paramLabel = "FILE",
            description = "Write the settings and the results as JSON; - for standard output.")
    File json;

    /** Checks the interval of the progress lines. */
    void validateProgress() {
        OptionChecks.atLeast(commandSpec, "--progress-every", progressEvery, 1);
    }

    /** Checks that the plot's file names a format that it can be drawn in. */
    void validatePlot() {
        if (plot != null && ConvergencePlot.Format.of(plot) == null)
            throw OptionChecks.invalid(commandSpec, "--plot", plot, "does not end in .svg or .png");
    }

    /** The files that the options ask for, with what goes into each; the journal is kept elsewhere. */
    OutputFiles files(Experiment experiment, File journal) {
        return new OutputFiles()
                .keptElsewhere("--journal", journal)
                .add("--csv", csv, stream -> HistoryCsv.write(stream, experiment))
                .add("--json", json, stream -> JsonReport.write(stream, experiment))
                .add("--plot", plot, stream -> ConvergencePlot.write(stream, ConvergencePlot.Format.of(plot), plotSize,
                        experiment));
    }

    /** A plot size in pixels, such as 800x500. */
    record PlotSize(int width, int height) {
        @Override
        public String toString() {
            return width + "x" + height;
        }
    }

    static final class PlotSizeConverter implements CommandLine.ITypeConverter<PlotSize> {
        @Override
        public PlotSize convert(String value) {
            String[] parts = value.toLowerCase(Locale.ROOT).split("x", -1);
            try {
                if (parts.length == 2) {
                    int width = Integer.parseInt(parts[0].trim());
                    int height = Integer.parseInt(parts[1].trim());
                    if (width >= 300 && height >= 200 && width <= 10000 && height <= 10000) return new PlotSize(width, height);
                }
            } catch (NumberFormatException e) {
                // falls through to the message below
            }
            throw new CommandLine.TypeConversionException("'" + value + "' is not a size such as 800x500 (width 300 to 10000, height 200 to 10000)");
        }
    }

    static final class XAxisConverter extends OptionConverters.EnumConverter<XAxis> {
        XAxisConverter() {
            super(XAxis.class);
        }
    }

    static final class ProgressModeConverter extends OptionConverters.EnumConverter<Progress.Mode> {
        ProgressModeConverter() {
            super(Progress.Mode.class);
        }
    }
}
