package com.zelkorant.plugin.optimization.miga.journal;

import com.zelkorant.plugin.optimization.miga.OptimizationException;
import com.zelkorant.plugin.optimization.miga.RunRecord;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.time.Instant;
import java.util.zip.CRC32;

/**
 * One run's record in a journal file (see {@link JournalFile} for the schema): the run's row,
 * found by its key or added, locked against a second process running the same key, its
 * recorded generations answered back and each new one committed in one transaction by
 * {@link #commit}, or several in one by the {@link WriteBehindJournal} that runs use.
 */
public final class Journal implements RunRecord {

    /**
     * What a journal holds of one run.
     *
     * @param run                  the run's id in the file, 0 when the file does not hold it
     * @param recordedGenerations  generations committed
     * @param generations          generations of the complete run
     */
    public record Status(long run, int recordedGenerations, int generations) {
        /**
         * Whether every generation is recorded, so that the run evaluates nothing.
         *
         * @return true when the run is complete in the file
         */
        public boolean complete() {
            return recordedGenerations >= generations;
        }
    }

    private final Path file;
    private final Connection connection;
    private final long run;
    private final int recorded;
    private final int designCount;
    private final int variableCount;
    private final PreparedStatement readGeneration;
    private final PreparedStatement readDesigns;
    private final PreparedStatement insertGeneration;
    private final PreparedStatement insertDesigns;
    private boolean closed;

    private Journal(Path file, Connection connection, long run, int recorded, RunRecord.Key key) throws SQLException {
        this.file = file;
        this.connection = connection;
        this.run = run;
        this.recorded = recorded;
        this.designCount = key.designsPerGeneration();
        this.variableCount = key.variableCount();
        readGeneration = connection.prepareStatement("SELECT designs, checksum FROM generations WHERE run = ? AND number = ?");
        readDesigns = connection.prepareStatement(
                "SELECT variables, value_bits FROM generation_designs WHERE run = ? AND number = ?");
        insertGeneration = connection.prepareStatement(
                "INSERT INTO generations (run, number, designs, checksum, committed) VALUES (?, ?, ?, ?, ?)");
        insertDesigns = connection.prepareStatement(
                "INSERT INTO generation_designs (run, number, variables, value_bits) VALUES (?, ?, ?, ?)");
    }

    /**
     * Opens the run {@code key} in the journal {@code file}, creating the file or the run when
     * missing, and holds it until {@link #close()}.
     *
     * @param file the journal's SQLite file
     * @param key  the run's key
     * @return the open journal of the run
     * @throws IllegalArgumentException the file is not a journal this kit can use
     * @throws OptimizationException    another process (or run) has this key open, or the file
     *                                  could not be written
     */
    public static Journal open(Path file, RunRecord.Key key) {
        Connection connection = JournalFile.openToWrite(file);
        long run = 0;
        boolean ok = false;
        try {
            run = findOrAdd(connection, key);
            if (!RunLocks.acquire(file, run)) {
                long held = run;
                run = 0;
                throw new OptimizationException("journal " + file + ": run " + held
                        + " (the same key) is in use by another run, in this process or another one", null);
            }
            Journal journal = new Journal(file, connection, run, recordedGenerations(file, connection, run), key);
            ok = true;
            return journal;
        } catch (SQLException e) {
            throw JournalFile.problem(file, e);
        } catch (IOException e) {
            throw new OptimizationException("journal " + file + ": its lock file cannot be used: " + e.getMessage(), e);
        } finally {
            if (!ok) {
                if (run != 0) release(file, run);
                JournalFile.close(connection);
            }
        }
    }

    /**
     * What {@code file} holds of the run {@code key}, read without writing anything and
     * without taking the run.
     *
     * @param file the journal's SQLite file
     * @param key  the run's key
     * @return what the file holds of the run
     * @throws IllegalArgumentException the file is not a journal this kit can use
     */
    public static Status status(Path file, RunRecord.Key key) {
        if (!Files.exists(file)) return new Status(0, 0, key.generations());
        Connection connection = JournalFile.open(file);
        try {
            long run = find(connection, key);
            return new Status(run, run == 0 ? 0 : recordedGenerations(file, connection, run), key.generations());
        } catch (SQLException e) {
            throw JournalFile.problem(file, e);
        } finally {
            JournalFile.close(connection);
        }
    }

    /**
     * Checks that {@code file}, when it exists, is a journal this kit can use, without writing
     * to it.
     *
     * @param file the journal's SQLite file
     * @throws IllegalArgumentException it is not
     */
    public static void check(Path file) {
        if (Files.exists(file)) JournalFile.close(JournalFile.open(file));
    }

    /**
     * Makes {@code file} a journal when it does not exist (or is empty), and checks it otherwise,
     * without adding a run.
     *
     * @param file the journal's SQLite file
     * @throws IllegalArgumentException the file is not a journal this kit can use
     */
    public static void prepare(Path file) {
        JournalFile.close(JournalFile.open(file));
    }

    /**
     * Whether a process, this one included, runs run {@code run} of the journal {@code file}
     * now: it holds the run's lock, which the operating system drops when the process ends.
     *
     * @param file the journal's SQLite file
     * @param run  the run's id in the file
     * @return true while a process holds the run
     * @throws OptimizationException the lock file cannot be read
     */
    public static boolean inUse(Path file, long run) {
        try {
            return RunLocks.held(file, run);
        } catch (IOException e) {
            throw new OptimizationException("journal " + file + ": its lock file cannot be read: " + e.getMessage(), e);
        }
    }

    /**
     * The file of this journal.
     *
     * @return the file
     */
    public Path file() {
        return file;
    }

    /**
     * The run's id in the file.
     *
     * @return the id
     */
    public long run() {
        return run;
    }

    @Override
    public int recordedGenerations() {
        return recorded;
    }

    @Override
    public double[] replay(int number, double[] designs) {
        if (number > recorded) return null;
        try {
            readGeneration.setLong(1, run);
            readGeneration.setInt(2, number);
            long expectedChecksum;
            try (ResultSet row = readGeneration.executeQuery()) {
                if (!row.next() || row.getInt(1) != designCount)
                    throw corrupted("generation " + number + " is missing or holds the wrong number of designs");
                expectedChecksum = row.getLong(2);
            }
            readDesigns.setLong(1, run);
            readDesigns.setInt(2, number);
            byte[] variables;
            String valueText;
            try (ResultSet row = readDesigns.executeQuery()) {
                if (!row.next()) throw corrupted("the designs of generation " + number + " are missing");
                variables = row.getBytes(1);
                valueText = row.getString(2);
            }
            int designBytes = variableCount * Double.BYTES;
            if (variables == null || variables.length != designCount * designBytes)
                throw corrupted("the designs of generation " + number + " are malformed: "
                        + (variables == null ? "no" : Integer.toString(variables.length)) + " bytes of variables for "
                        + designCount + " designs");
            long[] bits = new long[designCount];
            if (!ValueBitsText.read(valueText, bits))
                throw corrupted("the values of generation " + number + " are malformed: not an array of " + designCount
                        + " integers");
            ByteBuffer recordedDesigns = ByteBuffer.wrap(variables).order(ByteOrder.LITTLE_ENDIAN);
            ByteBuffer valueBytes = ByteBuffer.allocate(Long.BYTES).order(ByteOrder.LITTLE_ENDIAN);
            CRC32 checksum = new CRC32();
            double[] values = new double[designCount];
            for (int design = 0; design < designCount; design++) {
                checkDesign(number, design, recordedDesigns, designs);
                checksum.update(variables, design * designBytes, designBytes);
                checksum.update(valueBytes.clear().putLong(bits[design]).array());
                values[design] = Double.longBitsToDouble(bits[design]);
            }
            if (checksum.getValue() != expectedChecksum) throw corrupted("generation " + number + " fails its checksum");
            return values;
        } catch (SQLException e) {
            throw new OptimizationException("journal " + file + ": generation " + number + " cannot be read: "
                    + e.getMessage(), e);
        }
    }

    @Override
    public void commit(int number, double[] designs, double[] values) {
        if (number <= recorded) return;
        boolean done = false;
        try {
            begin();
            insert(number, designs, values);
            end();
            done = true;
        } catch (SQLException e) {
            throw new OptimizationException("journal " + file + ": generation " + number + " could not be recorded: "
                    + e.getMessage(), e);
        } finally {
            if (!done) abandon();
        }
    }

    /** Begins the transaction that the next {@link #insert}s go into, taking the file's write lock. */
    void begin() throws SQLException {
        JournalFile.execute(connection, "BEGIN IMMEDIATE");
    }

    /** Adds generation {@code number}'s rows to the open transaction. */
    void insert(int number, double[] designs, double[] values) throws SQLException {
        int designBytes = variableCount * Double.BYTES;
        byte[] variables = new byte[designCount * designBytes];
        ByteBuffer variableBuffer = ByteBuffer.wrap(variables).order(ByteOrder.LITTLE_ENDIAN);
        ByteBuffer valueBytes = ByteBuffer.allocate(Long.BYTES).order(ByteOrder.LITTLE_ENDIAN);
        CRC32 checksum = new CRC32();
        for (int i = 0; i < designCount; i++) {
            for (int v = 0; v < variableCount; v++)
                variableBuffer.putLong(Double.doubleToRawLongBits(designs[i * variableCount + v]));
            checksum.update(variables, i * designBytes, designBytes);
            checksum.update(valueBytes.clear().putLong(Double.doubleToRawLongBits(values[i])).array());
        }
        insertGeneration.setLong(1, run);
        insertGeneration.setInt(2, number);
        insertGeneration.setInt(3, designCount);
        insertGeneration.setLong(4, checksum.getValue());
        insertGeneration.setString(5, Instant.now().toString());
        insertGeneration.executeUpdate();
        insertDesigns.setLong(1, run);
        insertDesigns.setInt(2, number);
        insertDesigns.setBytes(3, variables);
        insertDesigns.setString(4, ValueBitsText.write(values));
        insertDesigns.executeUpdate();
    }

    /** Commits the open transaction: its generations are durable once this returns. */
    void end() throws SQLException {
        JournalFile.execute(connection, "COMMIT");
    }

    /** Drops the open transaction after a failure, with every generation inserted since {@link #begin()}. */
    void abandon() {
        JournalFile.rollback(connection);
    }

    @Override
    public void stageBegins(int stage, int firstGeneration, int generations) {
        boolean done = false;
        try {
            begin();
            insertStage(stage, firstGeneration, generations);
            end();
            done = true;
        } catch (SQLException e) {
            throw new OptimizationException("journal " + file + ": stage " + stage + " could not be recorded: "
                    + e.getMessage(), e);
        } finally {
            if (!done) abandon();
        }
    }

    /** Adds the row of stage {@code stage}, and the generations of the stage before, to the open transaction. */
    void insertStage(int stage, int firstGeneration, int generations) throws SQLException {
        // A file made before the table gets it with its first stage.
        JournalFile.execute(connection, JournalFile.STAGES_TABLE);
        try (PreparedStatement previous = connection.prepareStatement(
                "UPDATE stages SET generations = ? - first_generation WHERE run = ? AND stage = ?");
                PreparedStatement insert = connection.prepareStatement("INSERT OR REPLACE INTO stages"
                        + " (run, stage, first_generation, generations) VALUES (?, ?, ?, ?)")) {
            previous.setInt(1, firstGeneration);
            previous.setLong(2, run);
            previous.setInt(3, stage - 1);
            previous.executeUpdate();
            insert.setLong(1, run);
            insert.setInt(2, stage);
            insert.setInt(3, firstGeneration);
            insert.setInt(4, generations);
            insert.executeUpdate();
        }
    }

    @Override
    public void close() {
        if (closed) return;
        closed = true;
        JournalFile.close(connection);
        release(file, run);
    }

    private void checkDesign(int number, int design, ByteBuffer recordedDesigns, double[] designs) {
        int at = design * variableCount;
        for (int v = 0; v < variableCount; v++) {
            long bits = recordedDesigns.getLong((at + v) * Double.BYTES);
            double now = designs[at + v];
            if (bits != Double.doubleToRawLongBits(now))
                throw new OptimizationException("journal " + file + " does not match this run: design " + design
                        + " of generation " + number + " has variable " + v + " = " + Double.longBitsToDouble(bits)
                        + " in the journal but " + now + " in this run (another kit version, or a changed problem?)",
                        null);
        }
    }

    private OptimizationException corrupted(String what) {
        return new OptimizationException("journal " + file + " is corrupted: run " + run + ": " + what, null);
    }

    private static long find(Connection connection, RunRecord.Key key) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement("SELECT id FROM runs WHERE key = ?")) {
            statement.setString(1, key.text());
            try (ResultSet row = statement.executeQuery()) {
                return row.next() ? row.getLong(1) : 0;
            }
        }
    }

    private static long findOrAdd(Connection connection, RunRecord.Key key) throws SQLException {
        long run = find(connection, key);
        if (run != 0) return run;
        JournalFile.execute(connection, "BEGIN IMMEDIATE");
        boolean done = false;
        try {
            run = find(connection, key);
            if (run == 0) {
                try (PreparedStatement insert = connection.prepareStatement("INSERT INTO runs (key, label, goal, problem,"
                        + " settings, seed, generations, designs_per_generation, variables, created)"
                        + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) {
                    insert.setString(1, key.text());
                    insert.setString(2, key.label());
                    insert.setString(3, key.goal());
                    insert.setString(4, key.problem());
                    insert.setString(5, key.settings());
                    insert.setLong(6, key.seed());
                    insert.setInt(7, key.generations());
                    insert.setInt(8, key.designsPerGeneration());
                    insert.setInt(9, key.variableCount());
                    insert.setString(10, Instant.now().toString());
                    insert.executeUpdate();
                }
                run = find(connection, key);
            }
            JournalFile.execute(connection, "COMMIT");
            done = true;
            return run;
        } finally {
            if (!done) JournalFile.rollback(connection);
        }
    }

    /** Generations committed for {@code run}, which must be 1, 2, ... without a gap. */
    private static int recordedGenerations(Path file, Connection connection, long run) throws SQLException {
        try (PreparedStatement statement = connection.prepareStatement(
                "SELECT count(*), coalesce(max(number), 0), coalesce(min(number), 1) FROM generations WHERE run = ?")) {
            statement.setLong(1, run);
            try (ResultSet row = statement.executeQuery()) {
                row.next();
                int count = row.getInt(1);
                if (row.getInt(2) != count || row.getInt(3) != 1)
                    throw new IllegalArgumentException("journal " + file + " is corrupted: run " + run + " holds "
                            + count + " generations numbered " + row.getInt(3) + " to " + row.getInt(2));
                return count;
            }
        }
    }

    private static void release(Path file, long run) {
        try {
            RunLocks.release(file, run);
        } catch (IOException ignored) {
            // The lock file could not be closed; the process's exit drops the lock in any case.
        }
    }
}
