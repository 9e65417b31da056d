package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** Runs the command line in this JVM and keeps its exit status and both output streams. */
final class Cli {
    private Cli() {}

    record Outcome(int status, String out, String err) {
        List<String> outLines() {
            return lines(out);
        }

        List<String> errLines() {
            return lines(err);
        }

        private static List<String> lines(String text) {
            return text.isEmpty() ? List.of() : Arrays.asList(text.split("\r?\n"));
        }

        @Override
        public String toString() {
            return "status " + status + "\n--- out\n" + out + "--- err\n" + err;
        }
    }

    /**
     * A test's usual options with its own after them, each of its own replacing the usual one of
     * that name (the command refuses an option given twice).
     */
    static List<String> with(List<String> usual, List<String> own) {
        List<String> args = new ArrayList<>();
        for (int i = 0; i < usual.size(); i++) {
            String option = usual.get(i);
            boolean hasValue = i + 1 < usual.size() && !usual.get(i + 1).startsWith("--");
            if (!own.contains(option)) {
                args.add(option);
                if (hasValue) args.add(usual.get(i + 1));
            }
            if (hasValue) i++;
        }
        args.addAll(own);
        return args;
    }

    static Outcome run(String... args) {
        return run(new StopSignal(), new ByteArrayOutputStream(), args);
    }

    /** Runs the command line and stops it as Ctrl-C does, once its output shows the given text. */
    static Outcome runStoppedAt(String text, String... args) {
        StopSignal stop = new StopSignal();
        ByteArrayOutputStream out = new ByteArrayOutputStream() {
            @Override
            public synchronized void write(int b) {
                super.write(b);
                watch();
            }

            @Override
            public synchronized void write(byte[] b, int offset, int length) {
                super.write(b, offset, length);
                watch();
            }

            private void watch() {
                if (!stop.isStopped() && toString(StandardCharsets.UTF_8).contains(text)) stop.stop();
            }
        };
        return run(stop, out, args);
    }

    private static Outcome run(StopSignal stop, ByteArrayOutputStream out, String... args) {
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        int status;
        try (PrintStream o = new PrintStream(out, true, StandardCharsets.UTF_8);
                PrintStream e = new PrintStream(err, true, StandardCharsets.UTF_8)) {
            status = Main.execute(o, e, stop, args);
        }
        return new Outcome(status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
    }
}
