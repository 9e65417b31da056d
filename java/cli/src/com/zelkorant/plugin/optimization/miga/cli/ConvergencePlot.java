package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.Stage;
import java.awt.BasicStroke;
import java.awt.Color;
import java.awt.Font;
import java.awt.Rectangle;
import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import org.jfree.chart.ChartUtilities;
import org.jfree.chart.JFreeChart;
import org.jfree.chart.axis.NumberAxis;
import org.jfree.chart.axis.ValueAxis;
import org.jfree.chart.plot.ValueMarker;
import org.jfree.chart.plot.XYPlot;
import org.jfree.chart.renderer.xy.DeviationRenderer;
import org.jfree.chart.renderer.xy.XYLineAndShapeRenderer;
import org.jfree.chart.title.TextTitle;
import org.jfree.data.xy.XYDataset;
import org.jfree.ui.RectangleAnchor;
import org.jfree.ui.TextAnchor;
import org.jfree.data.xy.XYSeries;
import org.jfree.data.xy.XYSeriesCollection;
import org.jfree.data.xy.YIntervalSeries;
import org.jfree.data.xy.YIntervalSeriesCollection;
import org.jfree.svg.SVGGraphics2D;

/**
 * Convergence charts of the best so far against the generation: one run with a faint line per
 * island behind it, the median of several runs with its quartile band, or one median per
 * compared value. The value axis is logarithmic when the values are positive and span at
 * least two decades.
 */
final class ConvergencePlot {
    private ConvergencePlot() {}

    /** The file formats, chosen by the file's extension. */
    enum Format {
        SVG, PNG;

        static Format of(File file) {
            String name = file.getName().toLowerCase(Locale.ROOT);
            if (name.endsWith(".svg")) return SVG;
            if (name.endsWith(".png")) return PNG;
            return null;
        }
    }

    private static final Color MAIN = new Color(0x1f, 0x4e, 0x9a);
    private static final Color[] PALETTE = {
        MAIN, new Color(0xc0, 0x39, 0x2b), new Color(0x27, 0x8a, 0x3e), new Color(0x8e, 0x44, 0xad),
        new Color(0xd3, 0x8b, 0x0b), new Color(0x16, 0x8a, 0x9a), new Color(0x5d, 0x5d, 0x5d), new Color(0xb8, 0x3b, 0x8a)};

    static void write(OutputStream out, Format format, OptimizeCommand.PlotSize size, Experiment experiment)
            throws IOException {
        JFreeChart chart = chart(experiment);
        if (format == Format.SVG) {
            SVGGraphics2D g2 = new SVGGraphics2D(size.width(), size.height());
            chart.draw(g2, new Rectangle(0, 0, size.width(), size.height()));
            out.write(g2.getSVGDocument().getBytes(StandardCharsets.UTF_8));
        } else {
            ChartUtilities.writeChartAsPNG(out, chart, size.width(), size.height(), false, 9);
        }
    }

    static JFreeChart chart(Experiment experiment) {
        OptimizeCommand c = experiment.command;
        JFreeChart chart = chartOf(experiment);
        XYPlot plot = chart.getXYPlot();
        if (c.xAxis == OptimizeCommand.XAxis.EVALUATIONS) plot.getDomainAxis().setLabel("evaluations");
        markStages(plot, experiment);
        if (c.target != null && (c.target > 0 || plot.getRangeAxis() instanceof NumberAxis)) {
            ValueMarker target = new ValueMarker(c.target, new Color(0xc0, 0x39, 0x2b), new BasicStroke(1.5f,
                    BasicStroke.CAP_BUTT, BasicStroke.JOIN_MITER, 10f, new float[] {6f, 4f}, 0f));
            target.setLabel("target " + Numbers.compact(c.target));
            target.setLabelAnchor(RectangleAnchor.TOP_RIGHT);
            target.setLabelTextAnchor(TextAnchor.BOTTOM_RIGHT);
            plot.addRangeMarker(target);
            // The line shows even when every value stays above it.
            ValueAxis axis = plot.getRangeAxis();
            double lower = Math.min(axis.getLowerBound(), c.target);
            double upper = Math.max(axis.getUpperBound(), c.target);
            if (lower < axis.getLowerBound() || upper > axis.getUpperBound()) {
                double margin = axis instanceof NumberAxis ? (upper - lower) * 0.05 : 0;
                axis.setRange(axis instanceof NumberAxis ? lower - margin : lower * 0.8, upper + margin);
            }
        }
        return chart;
    }

    /**
     * A thin line where each later stage of the runs begins, at the end of the stage before it,
     * labelled with the stage: once for every place where a stage begins in some run.
     */
    private static void markStages(XYPlot plot, Experiment experiment) {
        java.util.Map<Double, Integer> starts = new java.util.TreeMap<>();
        for (Experiment.Group group : experiment.groups) {
            for (Experiment.Trial trial : group.trials()) {
                for (Stage stage : trial.result().stages()) {
                    if (stage.number() > 1)
                        starts.putIfAbsent(x(group.variant().settings(), stage.firstGeneration() - 1), stage.number());
                }
            }
        }
        for (java.util.Map.Entry<Double, Integer> start : starts.entrySet()) {
            ValueMarker marker = new ValueMarker(start.getKey(), new Color(0x5d, 0x5d, 0x5d), new BasicStroke(1.0f,
                    BasicStroke.CAP_BUTT, BasicStroke.JOIN_MITER, 10f, new float[] {3f, 3f}, 0f));
            marker.setLabel("stage " + start.getValue());
            marker.setLabelAnchor(RectangleAnchor.TOP_RIGHT);
            marker.setLabelTextAnchor(TextAnchor.TOP_LEFT);
            plot.addDomainMarker(marker);
        }
    }

    /** The x of a generation: its number, or the evaluations up to its end with --x-axis evaluations. */
    private static double x(OptimizeCommand settings, int generation) {
        return settings.xAxis == OptimizeCommand.XAxis.EVALUATIONS
                ? (double) generation * settings.islands * settings.population : generation;
    }

    private static JFreeChart chartOf(Experiment experiment) {
        OptimizeCommand c = experiment.command;
        String setting = experiment.comparedSetting();
        // The title names the function and the dimensions, unless they are what is compared.
        List<String> parts = new ArrayList<>();
        if (!"function".equals(setting)) parts.add(c.objectiveLabel());
        if (!"dimensions".equals(setting)) parts.add(Report.count(c.dimensions, "dimension"));
        String title = String.join(", ", parts);
        if (!experiment.repeated()) {
            Experiment.Trial trial = experiment.groups.get(0).trials().get(0);
            return singleRun(title + ", seed " + trial.seed(), trial.result(), c);
        }
        String seeds = c.runs == 1 ? "seed " + c.seed : c.runs + " seeds from " + c.seed;
        if (setting == null) return median(title + ", " + seeds, experiment.groups.get(0));
        return comparison(title + ", " + seeds + ": median best by " + setting, setting, experiment.groups);
    }

    private static JFreeChart singleRun(String title, Result result, OptimizeCommand c) {
        XYSeriesCollection data = new XYSeriesCollection();
        List<Generation> history = result.history();
        int islands = history.isEmpty() ? 0 : history.get(0).islandBests().length;
        for (int i = 0; i < islands; i++) {
            XYSeries island = new XYSeries("island " + (i + 1), false, true);
            for (Generation g : history) island.add(x(c, g.number()), g.islandBests()[i]);
            data.addSeries(island);
        }
        XYSeries best = new XYSeries("best so far", false, true);
        for (Generation g : history) best.add(x(c, g.number()), g.bestSoFar());
        data.addSeries(best);

        XYLineAndShapeRenderer renderer = new XYLineAndShapeRenderer(true, false);
        Color faint = new Color(MAIN.getRed(), MAIN.getGreen(), MAIN.getBlue(), 55);
        for (int i = 0; i < islands; i++) {
            renderer.setSeriesPaint(i, faint);
            renderer.setSeriesStroke(i, new BasicStroke(1.0f));
            renderer.setSeriesVisibleInLegend(i, i == 0);
        }
        if (islands > 0) data.getSeries(0).setKey("best of each island");
        renderer.setSeriesPaint(islands, MAIN);
        renderer.setSeriesStroke(islands, new BasicStroke(2.5f));
        return finish(title, data, renderer);
    }

    private static JFreeChart median(String title, Experiment.Group group) {
        YIntervalSeriesCollection data = new YIntervalSeriesCollection();
        data.addSeries(band("median, quartile band", group));
        DeviationRenderer renderer = new DeviationRenderer(true, false);
        renderer.setSeriesPaint(0, MAIN);
        renderer.setSeriesFillPaint(0, MAIN);
        renderer.setSeriesStroke(0, new BasicStroke(2.5f));
        renderer.setAlpha(0.22f);
        return finish(title, data, renderer);
    }

    private static JFreeChart comparison(String title, String setting, List<Experiment.Group> groups) {
        XYSeriesCollection data = new XYSeriesCollection();
        XYLineAndShapeRenderer renderer = new XYLineAndShapeRenderer(true, false);
        for (int i = 0; i < groups.size(); i++) {
            Experiment.Group group = groups.get(i);
            XYSeries medians = new XYSeries(group.label(setting), false, true);
            double[][] values = group.bestSoFarByGeneration();
            for (int g = 0; g < values.length; g++)
                medians.add(x(group.variant().settings(), g + 1), Summary.of(values[g]).median());
            data.addSeries(medians);
            renderer.setSeriesPaint(i, PALETTE[i % PALETTE.length]);
            renderer.setSeriesStroke(i, new BasicStroke(2.0f));
        }
        return finish(title, data, renderer);
    }

    private static YIntervalSeries band(String key, Experiment.Group group) {
        YIntervalSeries series = new YIntervalSeries(key, false, true);
        double[][] values = group.bestSoFarByGeneration();
        for (int g = 0; g < values.length; g++) {
            Summary s = Summary.of(values[g]);
            series.add(x(group.variant().settings(), g + 1), s.median(), s.lowerQuartile(), s.upperQuartile());
        }
        return series;
    }

    private static JFreeChart finish(String title, XYDataset data, XYLineAndShapeRenderer renderer) {
        NumberAxis generations = new NumberAxis("generation");
        generations.setStandardTickUnits(NumberAxis.createIntegerTickUnits());
        generations.setNumberFormatOverride(ValueTicks.FORMAT);
        generations.setAutoRangeIncludesZero(false);
        XYPlot plot = new XYPlot(data, generations, valueAxis(data), renderer);
        plot.setBackgroundPaint(Color.WHITE);
        plot.setDomainGridlinePaint(new Color(0xdd, 0xdd, 0xdd));
        plot.setRangeGridlinePaint(new Color(0xdd, 0xdd, 0xdd));
        JFreeChart chart = new JFreeChart(null, JFreeChart.DEFAULT_TITLE_FONT, plot, true);
        chart.setTitle(new TextTitle(title, new Font(Font.SANS_SERIF, Font.BOLD, 14)));
        chart.setBackgroundPaint(Color.WHITE);
        return chart;
    }

    /** A log axis when every value is positive and the largest is at least 100 times the smallest. */
    private static ValueAxis valueAxis(XYDataset data) {
        double min = Double.POSITIVE_INFINITY;
        double max = Double.NEGATIVE_INFINITY;
        boolean positive = true;
        for (int s = 0; s < data.getSeriesCount(); s++) {
            for (int i = 0; i < data.getItemCount(s); i++) {
                double[] ys = data instanceof YIntervalSeriesCollection band
                        ? new double[] {band.getStartYValue(s, i), band.getEndYValue(s, i)}
                        : new double[] {data.getYValue(s, i)};
                for (double y : ys) {
                    if (Double.isNaN(y)) continue;
                    if (y <= 0 || Double.isInfinite(y)) positive = false;
                    min = Math.min(min, y);
                    max = Math.max(max, y);
                }
            }
        }
        if (positive && min > 0 && max / min >= 100.0) return new ValueTicks.LogAxis("best value (log scale)");
        NumberAxis axis = new NumberAxis("best value");
        axis.setAutoRangeIncludesZero(false);
        axis.setNumberFormatOverride(ValueTicks.FORMAT);
        return axis;
    }
}
