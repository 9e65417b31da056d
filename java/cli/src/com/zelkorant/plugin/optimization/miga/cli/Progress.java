package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.Result;
import java.io.PrintStream;
import java.time.Duration;
import java.util.Locale;

/**
 * Reports a run as it goes: a live one-line bar on a terminal (generation, evaluations, best
 * so far, rate and time remaining), or a line every few generations. Of a run among many it
 * prints one line when the run ends instead of the periodic lines.
 */
final class Progress implements GenerationListener {
    enum Mode {
        AUTO, BAR, LINES;

        /** A bar on a terminal, lines otherwise. */
        static Mode resolve(Mode mode) {
            if (mode != AUTO) return mode;
            return System.console() != null ? BAR : LINES;
        }

        @Override
        public String toString() {
            return name().toLowerCase(Locale.ROOT);
        }
    }

    private static final int BAR_WIDTH = 24;
    private static final long REDRAW_NANOS = 100_000_000L;

    private final Mode mode;
    private final PrintStream out;
    private final String label;
    private final int generations;
    private final Duration timeLimit;
    private final int every;
    /** Stages of the run; the lines say the stage only of a run in several. */
    private final int stages;
    private final boolean periodicLines;
    /** Columns of the terminal that the bar is drawn on. */
    private final int width;
    private boolean drawn;
    private long lastDraw;
    private int drawnWidth;

    Progress(Mode mode, PrintStream out, String label, OptimizeCommand settings, boolean periodicLines, int width) {
        this.mode = mode;
        this.width = width;
        this.out = out;
        this.label = label;
        this.generations = settings.generations;
        this.timeLimit = settings.timeLimit;
        this.every = settings.progressEvery;
        this.stages = settings.stagePlan().size();
        this.periodicLines = periodicLines;
    }

    @Override
    public void onGeneration(Generation g) {
        if (mode == Mode.BAR) {
            long now = System.nanoTime();
            if (!drawn || now - lastDraw >= REDRAW_NANOS || g.number() == generations) {
                drawn = true;
                lastDraw = now;
                draw(bar(g));
            }
        } else if (periodicLines && g.number() % every == 0) {
            out.println(line(g));
        }
    }

    /** Ends the bar's line, or prints the line of a run among many. */
    void finish(Result result) {
        if (mode == Mode.BAR) {
            if (!result.history().isEmpty()) draw(bar(result.history().get(result.history().size() - 1)));
            out.println();
        } else if (!periodicLines && result.history().isEmpty()) {
            out.printf(Locale.ROOT, "%s: %s before its first generation ended%n", label,
                    Report.stopText(result.stopReason()));
        } else if (!periodicLines) {
            out.printf(Locale.ROOT, "%s: best %s after %s, %s (%s)%n", label, Numbers.compact(result.bestValue()),
                    Report.count(result.generations(), "generation"), Report.count(result.evaluations(), "evaluation"),
                    Report.stopText(result.stopReason()));
        }
        out.flush();
    }

    String line(Generation g) {
        return String.format(Locale.ROOT, "generation %5d  %sevaluations %9d  batch best %-12s  best so far %-12s  %s",
                g.number(), stages > 1 ? "stage " + g.stage() + "/" + stages + "  " : "", g.evaluations(),
                Numbers.compact(g.batchBest()), Numbers.compact(g.bestSoFar()), rate(g));
    }

    /**
     * The live line, at most one column narrower than the terminal so that it never wraps:
     * where it is too wide the bar narrows, then the rate, the evaluations, the bar and the
     * time remaining give way, and what is still too wide is cut.
     */
    String bar(Generation g) {
        String text = "";
        for (int level = 0; level <= 5; level++) {
            int graph = level == 0 ? BAR_WIDTH : level < 4 ? 10 : 0;
            StringBuilder b = new StringBuilder(label).append(label.isEmpty() ? "" : ": ");
            b.append("generation ").append(g.number()).append('/').append(generations);
            if (stages > 1 && level < 5) b.append(" stage ").append(g.stage()).append('/').append(stages);
            if (graph > 0) {
                int filled = (int) Math.min(graph, (long) graph * g.number() / generations);
                b.append(" [").append("=".repeat(filled))
                        .append(filled < graph ? ">" + " ".repeat(graph - filled - 1) : "").append(']');
            }
            if (level < 3) b.append(" evaluations ").append(g.evaluations());
            b.append("  best ").append(Numbers.compact(g.bestSoFar()));
            if (level < 2) b.append("  ").append(rate(g));
            if (level < 5) b.append("  ").append(remaining(g));
            text = b.toString();
            if (text.length() < width) return text;
        }
        return text.substring(0, Math.max(1, width - 1));
    }

    /**
     * Columns of the terminal: $COLUMNS when the shell exports it, else what the terminal
     * itself reports, else 80.
     */
    static int columns() {
        Integer columns = positive(System.getenv("COLUMNS"));
        if (columns != null) return columns;
        try {
            Process stty = new ProcessBuilder("stty", "size").redirectInput(new java.io.File("/dev/tty"))
                    .redirectError(ProcessBuilder.Redirect.DISCARD).start();
            String[] size = new String(stty.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.US_ASCII)
                    .trim().split("\\s+");
            if (stty.waitFor() == 0 && size.length == 2 && positive(size[1]) != null) return positive(size[1]);
        } catch (java.io.IOException e) {
            // no terminal to ask
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
        return 80;
    }

    private static Integer positive(String text) {
        try {
            int n = Integer.parseInt(text == null ? "" : text.trim());
            return n > 0 ? n : null;
        } catch (NumberFormatException e) {
            return null;
        }
    }

    private void draw(String text) {
        int pad = Math.max(0, drawnWidth - text.length());
        out.print("\r" + text + " ".repeat(pad));
        out.flush();
        drawnWidth = text.length();
    }

    private static String rate(Generation g) {
        double seconds = g.elapsed().toNanos() / 1e9;
        if (seconds <= 0) return "- evaluations/s";
        double rate = g.evaluations() / seconds;
        if (rate >= 1e6) return String.format(Locale.ROOT, "%.1fM evaluations/s", rate / 1e6);
        if (rate >= 1e3) return String.format(Locale.ROOT, "%.1fk evaluations/s", rate / 1e3);
        return String.format(Locale.ROOT, "%.0f evaluations/s", rate);
    }

    /** Time left at the current pace, or until the time limit if that comes sooner. */
    private String remaining(Generation g) {
        double elapsed = g.elapsed().toNanos() / 1e9;
        double left = elapsed / g.number() * (generations - g.number());
        if (timeLimit != null) left = Math.min(left, Math.max(0.0, timeLimit.toNanos() / 1e9 - elapsed));
        return "remaining " + clock(left);
    }

    static String clock(double seconds) {
        long s = Math.round(seconds);
        if (s < 60) return s + "s";
        if (s < 3600) return String.format(Locale.ROOT, "%dm%02ds", s / 60, s % 60);
        return String.format(Locale.ROOT, "%dh%02dm", s / 3600, s % 3600 / 60);
    }
}
