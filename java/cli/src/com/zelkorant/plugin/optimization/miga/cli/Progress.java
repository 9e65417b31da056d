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
    private final boolean periodicLines;
    private boolean drawn;
    private long lastDraw;
    private int drawnWidth;

    Progress(Mode mode, PrintStream out, String label, OptimizeCommand settings, boolean periodicLines) {
        this.mode = mode;
        this.out = out;
        this.label = label;
        this.generations = settings.generations;
        this.timeLimit = settings.timeLimit;
        this.every = settings.progressEvery;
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
        return String.format(Locale.ROOT, "generation %5d  evaluations %9d  batch best %-12s  best so far %-12s  %s",
                g.number(), g.evaluations(), Numbers.compact(g.batchBest()), Numbers.compact(g.bestSoFar()), rate(g));
    }

    String bar(Generation g) {
        int filled = (int) Math.min(BAR_WIDTH, (long) BAR_WIDTH * g.number() / generations);
        String bar = "=".repeat(filled) + (filled < BAR_WIDTH ? ">" + " ".repeat(BAR_WIDTH - filled - 1) : "");
        return String.format(Locale.ROOT, "%s%sgeneration %d/%d [%s] evaluations %d  best %s  %s  %s",
                label, label.isEmpty() ? "" : ": ", g.number(), generations, bar, g.evaluations(),
                Numbers.compact(g.bestSoFar()), rate(g), remaining(g));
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
