package com.zelkorant.plugin.optimization.miga.journal;

import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.Properties;

/**
 * Opening a journal file: a new one gets the schema, an existing one is checked to be a journal
 * of a schema this kit reads, whole, before anything writes to it. Schema version 2:
 *
 * <pre>
 * runs               (id, key UNIQUE, label, goal, problem, settings, seed, generations,
 *                     designs_per_generation, variables, created)
 * generations        (run, number, designs, checksum, committed)   one row per committed generation
 * generation_designs (run, number, variables, value_bits)          the same generation's designs
 * designs            VIEW (run, generation, design, variables, value_bits, value)   one row per design
 * stages             (run, stage, first_generation, generations)   one row per stage of a run
 * </pre>
 *
 * {@code generation_designs.variables} holds the generation's designs one after the other, each
 * as its values in little-endian IEEE doubles, and {@code value_bits} the raw bits of their
 * objective values as a JSON array of 64-bit integers (NaN and infinities exact). The
 * {@link DesignsView view} {@code designs} unpacks them into the rows that version 1 kept in a
 * table of that name: a design's {@code variables}, the integer {@code value_bits} and
 * {@code value}, the same as a REAL for queries (NULL for NaN). {@code checksum} is the CRC-32
 * of a generation's designs and value bits, design by design. A version 1 file is rewritten to
 * version 2 by {@link SchemaMigration} when a run opens it for writing. {@code stages} says which
 * generations each stage of a run holds: a stage's row is written with the first generation
 * committed after the stage began (or as the run ends), with the generations planned for it,
 * and when the next stage's row is written its generations become the ones it ran (a
 * single-stage run has one stage). A file made before the table gets it when a run in it next
 * writes a stage's row; runs that have not run since have no rows there, and ran in one stage.
 */
final class JournalFile {
    /** "OZVJ": marks the SQLite file as a run journal. */
    static final int APPLICATION_ID = 0x4F5A564A;
    static final int SCHEMA_VERSION = 2;
    /**
     * The system property that chooses how a commit reaches the disk: FULL (the default) syncs
     * every commit, so that a committed generation survives a power loss as well as a killed
     * process; NORMAL syncs only at checkpoints and survives a killed process, but a power loss
     * may take the last generations.
     */
    static final String SYNCHRONOUS_PROPERTY = "ozv.miga.journal.synchronous";
    private static final String DRIVER = "org.sqlite.JDBC";
    private static final int SQLITE_BUSY = 5;
    private static final int SQLITE_CORRUPT = 11;
    /** How long a process waits for another one's commit before it gives up. */
    private static final int BUSY_TIMEOUT_MS = 60_000;
    private static final int SQLITE_NOTADB = 26;

    /** The stage table; a file made before it gets it when a run next writes a stage's row. */
    static final String STAGES_TABLE = "CREATE TABLE IF NOT EXISTS stages (run INTEGER NOT NULL REFERENCES runs (id),"
            + " stage INTEGER NOT NULL, first_generation INTEGER NOT NULL, generations INTEGER NOT NULL,"
            + " PRIMARY KEY (run, stage)) WITHOUT ROWID";

    /** The table of each generation's designs and values, one row per generation. */
    static final String GENERATION_DESIGNS = "CREATE TABLE generation_designs (run INTEGER NOT NULL, number INTEGER NOT NULL,"
            + " variables BLOB NOT NULL, value_bits TEXT NOT NULL, PRIMARY KEY (run, number),"
            + " FOREIGN KEY (run, number) REFERENCES generations (run, number)) WITHOUT ROWID";

    private static final String[] SCHEMA = {
        "CREATE TABLE runs (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, label TEXT, goal TEXT NOT NULL,"
                + " problem TEXT NOT NULL, settings TEXT NOT NULL, seed INTEGER NOT NULL, generations INTEGER NOT NULL,"
                + " designs_per_generation INTEGER NOT NULL, variables INTEGER NOT NULL, created TEXT NOT NULL)",
        "CREATE TABLE generations (run INTEGER NOT NULL REFERENCES runs (id), number INTEGER NOT NULL,"
                + " designs INTEGER NOT NULL, checksum INTEGER NOT NULL, committed TEXT NOT NULL,"
                + " PRIMARY KEY (run, number)) WITHOUT ROWID",
        GENERATION_DESIGNS,
        DesignsView.create(),
        JournalFile.STAGES_TABLE,
        "PRAGMA application_id = " + APPLICATION_ID,
        "PRAGMA user_version = " + SCHEMA_VERSION,
    };

    private JournalFile() {}

    /**
     * A connection to the journal {@code file}, created when missing or empty, in WAL mode, to
     * read a journal of either version.
     *
     * @throws IllegalArgumentException the file is not a journal this kit can use, naming the
     *                                  file and why; nothing was written to it
     */
    static Connection open(Path file) {
        return open(file, false);
    }

    /**
     * A connection to the journal {@code file} as {@link #open(Path)}, of schema version 2:
     * a version 1 file is rewritten to it first, in one transaction.
     */
    static Connection openToWrite(Path file) {
        return open(file, true);
    }

    private static Connection open(Path file, boolean write) {
        try {
            Class.forName(DRIVER);
            DriverLibrary.locate();
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException("journal " + file + ": the SQLite JDBC driver (" + DRIVER
                    + ") is not on the class path; Debian's libxerial-sqlite-jdbc-java installs it as"
                    + " /usr/share/java/sqlite-jdbc.jar", e);
        }
        Path parent = file.toAbsolutePath().getParent();
        if (parent != null && !Files.isDirectory(parent))
            throw new IllegalArgumentException("journal " + file + ": the directory " + parent + " does not exist");
        if (Files.isDirectory(file)) throw new IllegalArgumentException("journal " + file + " is a directory");
        Connection connection = null;
        try {
            connection = connect(file, Files.exists(file));
            // A new file, or an SQLite file without anything in it, becomes a journal; anything
            // else is checked before the first write.
            if (empty(connection)) {
                walMode(file, connection);
                create(connection);
            }
            check(file, connection);
            walMode(file, connection);
            execute(connection, "PRAGMA synchronous = " + synchronous());
            if (write && intPragma(connection, "user_version") < SCHEMA_VERSION) SchemaMigration.run(connection);
            return connection;
        } catch (SQLException e) {
            close(connection);
            throw problem(file, e);
        } catch (RuntimeException e) {
            close(connection);
            throw e;
        }
    }

    private static String synchronous() {
        String mode = System.getProperty(SYNCHRONOUS_PROPERTY, "FULL");
        if (!mode.equals("FULL") && !mode.equals("NORMAL"))
            throw new IllegalArgumentException(SYNCHRONOUS_PROPERTY + " must be FULL or NORMAL, got " + mode);
        return mode;
    }

    /** The exception for an SQLite failure while opening or reading {@code file}. */
    static RuntimeException problem(Path file, SQLException e) {
        int code = e.getErrorCode() & 0xff;
        if (code == SQLITE_NOTADB)
            return new IllegalArgumentException("journal " + file + " is not a run journal: not an SQLite database", e);
        if (code == SQLITE_CORRUPT)
            return new IllegalArgumentException("journal " + file + " is corrupted: " + e.getMessage(), e);
        return new IllegalArgumentException("journal " + file + " cannot be used: " + e.getMessage(), e);
    }

    private static Connection connect(Path file, boolean existing) throws SQLException {
        Properties properties = new Properties();
        // Never create a file that is expected to exist; wait for another process's commit
        // instead of failing; take the write lock when a transaction begins.
        properties.setProperty("open_mode", existing ? "66" : "70"); // READWRITE | URI (| CREATE)
        properties.setProperty("busy_timeout", Integer.toString(BUSY_TIMEOUT_MS));
        // A file: URI, percent-encoded, so that no character of the path is read as an option.
        return DriverManager.getConnection("jdbc:sqlite:" + file.toAbsolutePath().toUri(), properties);
    }

    private static boolean empty(Connection connection) throws SQLException {
        if (intPragma(connection, "application_id") != 0) return false;
        try (PreparedStatement statement = connection.prepareStatement("SELECT count(*) FROM sqlite_master");
                ResultSet rows = statement.executeQuery()) {
            return rows.next() && rows.getInt(1) == 0;
        }
    }

    /**
     * Puts the file in WAL mode unless it is already. The switch needs the file to itself, which
     * the busy timeout does not wait for, so it is retried while another process holds it.
     */
    private static void walMode(Path file, Connection connection) throws SQLException {
        long deadline = System.nanoTime() + BUSY_TIMEOUT_MS * 1_000_000L;
        while (true) {
            try (PreparedStatement statement = connection.prepareStatement("PRAGMA journal_mode = WAL");
                    ResultSet rows = statement.executeQuery()) {
                if (rows.next() && "wal".equalsIgnoreCase(rows.getString(1))) return;
            } catch (SQLException e) {
                if ((e.getErrorCode() & 0xff) != SQLITE_BUSY || System.nanoTime() > deadline) throw e;
            }
            if (System.nanoTime() > deadline)
                throw new IllegalArgumentException("journal " + file + " cannot be put in WAL mode");
            try {
                Thread.sleep(5);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                throw new IllegalStateException("interrupted while opening the journal " + file, e);
            }
        }
    }

    /** Gives a new, empty file the schema, unless another process just did. */
    private static void create(Connection connection) throws SQLException {
        execute(connection, "BEGIN IMMEDIATE");
        boolean done = false;
        try {
            if (empty(connection)) {
                for (String statement : SCHEMA) execute(connection, statement);
            }
            execute(connection, "COMMIT");
            done = true;
        } finally {
            if (!done) rollback(connection);
        }
    }

    private static void check(Path file, Connection connection) throws SQLException {
        int application = intPragma(connection, "application_id");
        if (application != APPLICATION_ID) {
            throw new IllegalArgumentException("journal " + file + " is not a run journal: an SQLite database "
                    + (application == 0 ? "without the journal's mark" : "of another application (id " + application + ")"));
        }
        int version = intPragma(connection, "user_version");
        if (version > SCHEMA_VERSION)
            throw new IllegalArgumentException("journal " + file + " has schema version " + version
                    + ", written by a newer ozv-miga; this one reads version " + SCHEMA_VERSION);
        if (version < 1 || !complete(connection, version))
            throw new IllegalArgumentException("journal " + file + " is corrupted: its schema is incomplete (version "
                    + version + ")");
        try (PreparedStatement statement = connection.prepareStatement("PRAGMA quick_check");
                ResultSet rows = statement.executeQuery()) {
            String first = rows.next() ? rows.getString(1) : "no answer";
            if (!"ok".equals(first)) throw new IllegalArgumentException("journal " + file + " is corrupted: " + first);
        }
    }

    /** Whether the file holds every table (and view) of schema {@code version}. */
    private static boolean complete(Connection connection, int version) throws SQLException {
        String objects = version == 1
                ? "type = 'table' AND name IN ('runs', 'generations', 'designs')"
                : "(type = 'table' AND name IN ('runs', 'generations', 'generation_designs'))"
                        + " OR (type = 'view' AND name = 'designs')";
        try (PreparedStatement statement = connection.prepareStatement(
                "SELECT count(*) FROM sqlite_master WHERE " + objects);
                ResultSet rows = statement.executeQuery()) {
            return rows.next() && rows.getInt(1) == (version == 1 ? 3 : 4);
        }
    }

    static int intPragma(Connection connection, String name) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement("PRAGMA " + name);
                ResultSet rows = statement.executeQuery()) {
            return rows.next() ? rows.getInt(1) : 0;
        }
    }

    static void execute(Connection connection, String sql) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement(sql)) {
            statement.execute();
        }
    }

    static void rollback(Connection connection) {
        try {
            execute(connection, "ROLLBACK");
        } catch (SQLException ignored) {
            // No transaction left to roll back: the failure already ended it.
        }
    }

    static void close(Connection connection) {
        if (connection == null) return;
        try {
            connection.close();
        } catch (SQLException ignored) {
            // Closing a connection that failed: the first failure is the one to report.
        }
    }
}
