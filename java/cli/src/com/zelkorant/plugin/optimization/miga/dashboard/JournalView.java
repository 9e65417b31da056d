package com.zelkorant.plugin.optimization.miga.dashboard;

import com.zelkorant.plugin.optimization.miga.OptimizationException;
import com.zelkorant.plugin.optimization.miga.journal.Journal;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.time.Duration;
import java.time.Instant;
import java.time.format.DateTimeParseException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.Properties;

/**
 * A journal as the dashboard reads it: its own read-only connection, which in WAL mode never
 * blocks a process that writes the journal, and what it has read so far of each run, so that
 * a refresh reads only what was committed since. Nothing here writes to the journal.
 */
final class JournalView implements AutoCloseable {
    private static final int APPLICATION_ID = 0x4F5A564A;
    /** How many runs' series are kept; a run's page reads its series again after that. */
    private static final int SERIES_KEPT = 32;
    /** Above this many runs to read, one query over a whole table is cheaper than one per run. */
    private static final int MANY = 50;

    private final Path file;
    private final Object fileKey;
    private final Connection connection;
    private final RunEnds ends;
    private final Map<Long, RunInfo> runs = new LinkedHashMap<>();
    private final Map<Long, RunSeries> series = new LinkedHashMap<>(16, 0.75f, true) {
        @Override
        protected boolean removeEldestEntry(Map.Entry<Long, RunSeries> eldest) {
            return size() > SERIES_KEPT;
        }
    };
    private long lastId;
    /** Whether the runs' bests have been read once; until then {@link #scan} reads them. */
    private boolean scanned;
    private Thread scan;
    private long dataVersion = Long.MIN_VALUE;
    private String gone;

    private JournalView(Path file, Object fileKey, Connection connection) {
        this.file = file;
        this.fileKey = fileKey;
        this.connection = connection;
        this.ends = new RunEnds(file);
    }

    /**
     * Opens the journal {@code file} for reading.
     *
     * @throws IllegalArgumentException it does not exist or is not a run journal, saying why
     *                                  in words that follow the file's name
     */
    static JournalView open(Path file) {
        if (!Files.isRegularFile(file))
            throw new IllegalArgumentException(Files.exists(file) ? "is not a file" : "does not exist");
        try {
            Class.forName("org.sqlite.JDBC");
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException("the SQLite JDBC driver is not on the class path; Debian's "
                    + "libxerial-sqlite-jdbc-java installs it as /usr/share/java/sqlite-jdbc.jar", e);
        }
        Connection connection = null;
        try {
            Object key = Files.readAttributes(file, BasicFileAttributes.class).fileKey();
            connection = connect(file);
            if (intPragma(connection, "application_id") != APPLICATION_ID)
                throw new IllegalArgumentException("is not a run journal: it lacks the journal's mark");
            // The designs are a table in files of schema 1, a view of packed generations since.
            for (String table : List.of("runs", "generations", "designs")) {
                if (!hasTable(connection, table))
                    throw new IllegalArgumentException("is not a run journal: it has no table " + table);
            }
            JournalView view = new JournalView(file, key, connection);
            connection = null;
            return view;
        } catch (SQLException e) {
            throw new IllegalArgumentException("is not a run journal: " + e.getMessage(), e);
        } catch (IOException e) {
            throw new IllegalArgumentException("cannot be read: " + e.getMessage(), e);
        } finally {
            close(connection);
        }
    }

    /** A read-only connection to the file. */
    private static Connection connect(Path file) throws SQLException {
        Properties properties = new Properties();
        properties.setProperty("open_mode", "65"); // READONLY | URI
        properties.setProperty("busy_timeout", "5000");
        return DriverManager.getConnection("jdbc:sqlite:" + file.toAbsolutePath().toUri(), properties);
    }

    /** The journal's file. */
    Path file() {
        return file;
    }

    /**
     * Why the journal can no longer be shown (it was deleted or replaced under its name), or
     * null while it can.
     */
    synchronized String gone() {
        if (gone != null) return gone;
        try {
            if (!Files.exists(file)) gone = "the journal " + file + " was deleted";
            else if (!Objects.equals(fileKey, Files.readAttributes(file, BasicFileAttributes.class).fileKey()))
                gone = "the journal " + file + " was replaced by another file";
        } catch (IOException e) {
            gone = "the journal " + file + " cannot be read: " + e.getMessage();
        }
        return gone;
    }

    /** The runs list: one row per run, oldest first. */
    synchronized List<Map<String, Object>> runs() throws SQLException {
        refresh();
        ends.refresh();
        List<Map<String, Object>> rows = new ArrayList<>();
        for (RunInfo run : runs.values()) rows.add(row(run));
        return rows;
    }

    /**
     * One run's page after generation {@code since}: its row, the generations after that, and
     * (when {@code full}) its best designs, settings and command; null when there is no such run.
     */
    synchronized Map<String, Object> run(long id, int since, boolean full) throws SQLException {
        refresh();
        ends.refresh();
        RunInfo run = runs.get(id);
        if (run == null) return null;
        RunSeries runSeries = series.get(id);
        if (runSeries == null) {
            runSeries = new RunSeries(id, run.minimize(), run.islands(), run.designsPerGeneration, run.variables);
            series.put(id, runSeries);
        }
        if (runSeries.read() < run.recorded) {
            readTransaction(() -> {
                int upTo = recordedNow(id);
                series.get(id).update(connection, upTo);
            });
        }
        Map<String, Object> page = new LinkedHashMap<>(runSeries.after(since));
        page.put("run", row(run));
        page.put("islands", run.islands());
        page.put("stageStarts", run.stageStarts);
        if (full || since < runSeries.read()) page.put("best", runSeries.best());
        if (full) {
            page.put("names", run.names());
            page.put("settings", run.settings());
            page.put("command", run.command(file));
        }
        return page;
    }

    /** Asks the run {@code id} to stop; false when no process runs it. */
    synchronized boolean stop(long id) throws IOException, SQLException {
        refresh();
        RunInfo run = runs.get(id);
        if (run == null || !inUse(run)) return false;
        try {
            StopRequest.send(file, run.key);
        } catch (IOException e) {
            throw new IOException("the stop request cannot be written beside the journal: " + e.getMessage(), e);
        }
        return true;
    }

    @Override
    public synchronized void close() {
        close(connection);
    }

    /** Reads the runs' rows and counts again when anything was committed since the last time. */
    private void refresh() throws SQLException {
        long version = longPragma(connection, "data_version");
        if (version == dataVersion) return;
        readTransaction(() -> {
            long before = lastId;
            try (PreparedStatement statement = connection.prepareStatement("SELECT id, key, label, goal, problem,"
                    + " settings, seed, generations, designs_per_generation, variables, created FROM runs WHERE id > ?"
                    + " ORDER BY id")) {
                statement.setLong(1, lastId);
                try (ResultSet rows = statement.executeQuery()) {
                    while (rows.next()) {
                        RunInfo run = new RunInfo(rows.getLong(1), rows.getString(2), rows.getString(3),
                                rows.getString(4), rows.getString(5), rows.getString(6), rows.getLong(7), rows.getInt(8),
                                rows.getInt(9), rows.getInt(10), rows.getString(11));
                        runs.put(run.id, run);
                        lastId = run.id;
                    }
                }
            }
            readStages(before);
            countGenerations();
            readBests();
        });
        dataVersion = version;
    }

    /**
     * Where the stages of the runs after {@code after} begin, from the stages table of a journal
     * of staged runs (written with each run's row; a run without rows there ran in one stage).
     */
    private void readStages(long after) throws SQLException {
        if (!hasTable(connection, "stages")) return;
        try (PreparedStatement statement = connection.prepareStatement("SELECT run, stage, first_generation FROM stages"
                + " WHERE run > ? AND stage > 1 ORDER BY run, stage")) {
            statement.setLong(1, after);
            try (ResultSet rows = statement.executeQuery()) {
                while (rows.next()) {
                    RunInfo run = runs.get(rows.getLong(1));
                    if (run != null) run.stageStarts.add(new int[] {rows.getInt(3), rows.getInt(2)});
                }
            }
        }
    }

    /**
     * The generations of the runs that can still change (those not complete): one query per run
     * when they are few, else one over the whole table.
     */
    private void countGenerations() throws SQLException {
        List<RunInfo> open = new ArrayList<>();
        for (RunInfo run : runs.values()) if (run.recorded < run.generations) open.add(run);
        if (open.size() > MANY) {
            try (PreparedStatement statement = connection.prepareStatement("SELECT run, count(*), min(committed),"
                    + " max(committed) FROM generations GROUP BY run");
                    ResultSet rows = statement.executeQuery()) {
                while (rows.next()) {
                    RunInfo run = runs.get(rows.getLong(1));
                    if (run != null) run.counted(rows.getInt(2), rows.getString(3), rows.getString(4));
                }
            }
            return;
        }
        try (PreparedStatement statement = connection.prepareStatement("SELECT count(*), min(committed),"
                + " max(committed) FROM generations WHERE run = ?")) {
            for (RunInfo run : open) {
                statement.setLong(1, run.id);
                try (ResultSet row = statement.executeQuery()) {
                    if (row.next()) run.counted(row.getInt(1), row.getString(2), row.getString(3));
                }
            }
        }
    }

    /**
     * The best values of the generations counted since the last time: one query per run when
     * few runs have new ones, else one pass over every design of the file.
     */
    private void readBests() throws SQLException {
        List<RunInfo> behind = new ArrayList<>();
        for (RunInfo run : runs.values()) if (run.bestRead < run.recorded) behind.add(run);
        if (!scanned) {
            if (behind.size() <= MANY) {
                scanned = true;
            } else {
                // Many runs at the first look: their bests come from one pass over the designs,
                // on a thread of its own, and the runs are listed at once without them.
                if (scan == null) scan();
                return;
            }
        }
        for (RunInfo run : behind) {
            try (PreparedStatement statement = connection.prepareStatement("SELECT " + (run.minimize() ? "min" : "max")
                    + "(value) FROM designs WHERE run = ? AND generation > ? AND generation <= ?")) {
                statement.setLong(1, run.id);
                statement.setInt(2, run.bestRead);
                statement.setInt(3, run.recorded);
                try (ResultSet row = statement.executeQuery()) {
                    if (row.next()) {
                        double value = row.getDouble(1);
                        if (!row.wasNull()) run.offer(value);
                    }
                }
            }
            run.bestRead = run.recorded;
        }
    }

    /** Reads every run's best value in one pass, with a connection of its own, then takes them in. */
    private void scan() {
        scan = new Thread(() -> {
            Map<Long, double[]> found = new HashMap<>();
            try (Connection own = connect(file);
                    PreparedStatement statement = own.prepareStatement(
                            "SELECT run, max(generation), min(value), max(value) FROM designs GROUP BY run");
                    ResultSet rows = statement.executeQuery()) {
                while (rows.next()) {
                    int generations = rows.getInt(2);
                    double min = rows.getDouble(3);
                    if (rows.wasNull()) min = Double.NaN;
                    double max = rows.getDouble(4);
                    if (rows.wasNull()) max = Double.NaN;
                    found.put(rows.getLong(1), new double[] {generations, min, max});
                }
            } catch (SQLException e) {
                found.clear(); // Each run is read on its own instead.
            }
            synchronized (JournalView.this) {
                for (Map.Entry<Long, double[]> entry : found.entrySet()) {
                    RunInfo run = runs.get(entry.getKey());
                    double[] v = entry.getValue();
                    if (run == null || v[0] <= run.bestRead) continue;
                    run.offer(run.minimize() ? v[1] : v[2]);
                    run.bestRead = (int) v[0];
                }
                scanned = true;
            }
        }, "ozv-miga-dashboard-scan");
        scan.setDaemon(true);
        scan.start();
    }

    private int recordedNow(long id) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement(
                "SELECT count(*) FROM generations WHERE run = ?")) {
            statement.setLong(1, id);
            try (ResultSet row = statement.executeQuery()) {
                return row.next() ? row.getInt(1) : 0;
            }
        }
    }

    private Map<String, Object> row(RunInfo run) {
        Map<String, Object> row = new LinkedHashMap<>();
        row.put("id", run.id);
        row.put("label", run.label);
        row.put("objective", run.objective());
        row.put("state", state(run));
        row.put("generation", run.recorded);
        row.put("generations", run.generations);
        row.put("evaluations", (long) run.recorded * run.designsPerGeneration);
        row.put("best", Json.number(run.best));
        row.put("bestPending", run.bestRead < run.recorded);
        row.put("goal", run.minimize() ? "minimize" : "maximize");
        row.put("rate", Json.number(rate(run)));
        row.put("seed", run.seed);
        row.put("started", run.created);
        row.put("lastCommit", run.lastCommit);
        return row;
    }

    /** Evaluations per second between the first and the last commit, or NaN. */
    private static double rate(RunInfo run) {
        if (run.recorded < 2) return Double.NaN;
        try {
            Duration between = Duration.between(Instant.parse(run.firstCommit), Instant.parse(run.lastCommit));
            double seconds = between.toNanos() / 1e9;
            return seconds > 0 ? (run.recorded - 1) * (double) run.designsPerGeneration / seconds : Double.NaN;
        } catch (DateTimeParseException e) {
            return Double.NaN;
        }
    }

    /** running, complete, cancelled, failed or abandoned. */
    private String state(RunInfo run) {
        // A complete run evaluates nothing more: a process that reports it again holds it a moment.
        if (run.recorded >= run.generations) return RunEnds.State.COMPLETE.toString();
        if (inUse(run)) return "running";
        RunEnds.End end = ends.end(run.name());
        if (end != null && end.generations() >= run.recorded) return end.state().toString();
        return "abandoned";
    }

    private boolean inUse(RunInfo run) {
        try {
            return Journal.inUse(file, run.id);
        } catch (OptimizationException e) {
            return false;
        }
    }

    /** A body of reads that sees one state of the journal. */
    private interface Reads {
        void run() throws SQLException;
    }

    private void readTransaction(Reads reads) throws SQLException {
        try (PreparedStatement begin = connection.prepareStatement("BEGIN")) {
            begin.execute();
        }
        try {
            reads.run();
        } finally {
            try (PreparedStatement end = connection.prepareStatement("COMMIT")) {
                end.execute();
            }
        }
    }

    private static boolean hasTable(Connection connection, String table) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement(
                "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?")) {
            statement.setString(1, table);
            try (ResultSet rows = statement.executeQuery()) {
                return rows.next() && rows.getInt(1) == 1;
            }
        }
    }

    private static int intPragma(Connection connection, String name) throws SQLException {
        return (int) longPragma(connection, name);
    }

    private static long longPragma(Connection connection, String name) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement("PRAGMA " + name);
                ResultSet rows = statement.executeQuery()) {
            return rows.next() ? rows.getLong(1) : 0;
        }
    }

    private static void close(Connection connection) {
        if (connection == null) return;
        try {
            connection.close();
        } catch (SQLException ignored) {
            // Nothing was written through it.
        }
    }
}
