package com.zelkorant.plugin.optimization.miga.dashboard;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.Instant;
import java.util.HashMap;
import java.util.Locale;
import java.util.Map;

/**
 * How the runs of a journal ended, which the journal itself does not say: a log beside it
 * (FILE-ends) to which each process appends one line per run that it ends, {@code NAME STATE
 * GENERATIONS TIME}. The last line of a run counts, and only while the journal holds no more
 * generations of it than the line says: a run resumed and then killed is abandoned again.
 */
public final class RunEnds {
    /** How a run ended. */
    public enum State {
        /** Every generation, or a stop rule ended it. */
        COMPLETE,
        /** Ctrl-C or the dashboard's stop button ended it. */
        CANCELLED,
        /** The objective or the run failed. */
        FAILED;

        @Override
        public String toString() {
            return name().toLowerCase(Locale.ROOT);
        }
    }

    /** A run's last line: how it ended, after how many generations. */
    record End(State state, int generations) {}

    private final Path log;
    private final Map<String, End> ends = new HashMap<>();
    private long read;

    RunEnds(Path journal) {
        this.log = RunFiles.endLog(journal);
    }

    /**
     * Appends the end of a run to the log beside its journal; a log that cannot be written
     * loses the line, and the dashboard then shows the run as abandoned.
     *
     * @param journal     the run's journal
     * @param keyText     the run's key
     * @param state       how it ended
     * @param generations generations it holds in the journal
     */
    public static void record(Path journal, String keyText, State state, int generations) {
        String line = RunFiles.runName(keyText) + " " + state + " " + generations + " " + Instant.now() + "\n";
        try {
            // One write of a short line with O_APPEND: lines of several processes do not mix.
            Files.write(RunFiles.endLog(journal), line.getBytes(StandardCharsets.US_ASCII), StandardOpenOption.CREATE,
                    StandardOpenOption.APPEND, StandardOpenOption.WRITE);
        } catch (IOException ignored) {
            // The end is a convenience of the dashboard's; the run and its files are not hurt.
        }
    }

    /** The last end recorded for the run of this name, or null; reads only what was appended since. */
    synchronized End end(String runName) {
        return ends.get(runName);
    }

    /** Reads the lines appended since the last call (the whole log again if it was replaced). */
    synchronized void refresh() {
        try {
            if (!Files.exists(log)) {
                ends.clear();
                read = 0;
                return;
            }
            long size = Files.size(log);
            if (size < read) {
                ends.clear();
                read = 0;
            }
            if (size == read) return;
            byte[] bytes;
            try (RandomAccessFile file = new RandomAccessFile(log.toFile(), "r")) {
                file.seek(read);
                bytes = new byte[(int) Math.min(size - read, 1 << 24)];
                file.readFully(bytes);
            }
            String text = new String(bytes, StandardCharsets.US_ASCII);
            int end = text.lastIndexOf('\n');
            if (end < 0) return;
            for (String line : text.substring(0, end).split("\n")) parse(line);
            read += end + 1;
        } catch (IOException e) {
            // Read again at the next refresh.
        }
    }

    private void parse(String line) {
        String[] fields = line.trim().split(" ");
        if (fields.length < 3) return;
        try {
            ends.put(fields[0], new End(State.valueOf(fields[1].toUpperCase(Locale.ROOT)), Integer.parseInt(fields[2])));
        } catch (IllegalArgumentException ignored) {
            // A line of another version, or a torn one: skipped.
        }
    }
}
