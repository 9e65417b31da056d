package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;

/** Looks into journal files from the tests, through the same driver, outside the kit. */
final class JournalFiles {
    private JournalFiles() {}

    static Connection connect(Path file) throws SQLException {
        return DriverManager.getConnection("jdbc:sqlite:" + file.toAbsolutePath().toUri());
    }

    /** The file passes SQLite's integrity check and holds {@code runs} runs of {@code generations} each. */
    static void assertIntact(Path file, int runs, int generations) throws SQLException {
        try (Connection c = connect(file)) {
            assertEquals("ok", single(c, "PRAGMA integrity_check"));
            assertEquals(Integer.toString(runs), single(c, "SELECT count(*) FROM runs"));
            assertEquals(Integer.toString(runs), single(c, "SELECT count(*) FROM (SELECT run FROM generations"
                    + " GROUP BY run HAVING count(*) = " + generations + " AND max(number) = " + generations + ")"));
        }
    }

    static String single(Connection c, String sql) throws SQLException {
        try (PreparedStatement s = c.prepareStatement(sql); ResultSet r = s.executeQuery()) {
            return r.next() ? r.getString(1) : null;
        }
    }

    static void execute(Connection c, String sql) throws SQLException {
        try (PreparedStatement s = c.prepareStatement(sql)) {
            s.execute();
        }
    }

    /** Writes {@code bytes} over the BLOB {@code column} of generation {@code number}'s designs, from {@code offset}. */
    static void overwriteBlob(Path file, String column, int number, int offset, byte[] bytes) throws SQLException {
        try (Connection c = connect(file);
                PreparedStatement read = c.prepareStatement(
                        "SELECT " + column + " FROM generation_designs WHERE run = 1 AND number = " + number);
                PreparedStatement write = c.prepareStatement(
                        "UPDATE generation_designs SET " + column + " = ? WHERE run = 1 AND number = " + number);
                ResultSet r = read.executeQuery()) {
            if (!r.next()) throw new AssertionError("generation " + number + " has no designs in " + file);
            byte[] blob = r.getBytes(1);
            System.arraycopy(bytes, 0, blob, offset, bytes.length);
            write.setBytes(1, blob);
            assertEquals(1, write.executeUpdate());
        }
    }

    static void update(Path file, String sql) throws SQLException {
        try (Connection c = connect(file); PreparedStatement s = c.prepareStatement(sql)) {
            s.execute();
        }
    }
}
