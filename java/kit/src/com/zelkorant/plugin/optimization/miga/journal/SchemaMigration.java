package com.zelkorant.plugin.optimization.miga.journal;

import java.io.ByteArrayOutputStream;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;

/**
 * Rewrites a journal of schema version 1, which kept one row per design in the table
 * {@code designs}, to version 2: each generation's designs and value bits are packed into its
 * row of {@code generation_designs}, in the order of their design numbers, the table is dropped
 * and the view of the same name and columns takes its place. It is one transaction: a kill
 * during it leaves the file of version 1 as it was, and the next run rewrites it again. The
 * bytes are copied as they are, so each generation's checksum still holds (or still fails).
 */
final class SchemaMigration {
    private SchemaMigration() {}

    /** Rewrites the file of {@code connection}, unless another process did while it waited for the lock. */
    static void run(Connection connection) throws SQLException {
        JournalFile.execute(connection, "BEGIN IMMEDIATE");
        boolean done = false;
        try {
            if (JournalFile.intPragma(connection, "user_version") == 1) {
                JournalFile.execute(connection, JournalFile.GENERATION_DESIGNS);
                pack(connection);
                JournalFile.execute(connection, "DROP TABLE designs");
                JournalFile.execute(connection, DesignsView.create());
                JournalFile.execute(connection, "PRAGMA user_version = " + JournalFile.SCHEMA_VERSION);
            }
            JournalFile.execute(connection, "COMMIT");
            done = true;
        } finally {
            if (!done) JournalFile.rollback(connection);
        }
    }

    private static void pack(Connection connection) throws SQLException {
        try (PreparedStatement read = connection.prepareStatement(
                        "SELECT run, generation, variables, value_bits FROM designs ORDER BY run, generation, design");
                PreparedStatement insert = connection.prepareStatement(
                        "INSERT INTO generation_designs (run, number, variables, value_bits) VALUES (?, ?, ?, ?)");
                ResultSet rows = read.executeQuery()) {
            ByteArrayOutputStream variables = new ByteArrayOutputStream();
            StringBuilder values = new StringBuilder("[");
            long run = 0;
            int generation = 0;
            boolean any = false;
            while (rows.next()) {
                long rowRun = rows.getLong(1);
                int rowGeneration = rows.getInt(2);
                if (any && (rowRun != run || rowGeneration != generation)) {
                    insert(insert, run, generation, variables, values);
                }
                run = rowRun;
                generation = rowGeneration;
                any = true;
                byte[] design = rows.getBytes(3);
                if (design != null) variables.writeBytes(design);
                if (values.length() > 1) values.append(',');
                values.append(rows.getLong(4));
            }
            if (any) insert(insert, run, generation, variables, values);
        }
    }

    private static void insert(PreparedStatement insert, long run, int generation, ByteArrayOutputStream variables,
            StringBuilder values) throws SQLException {
        insert.setLong(1, run);
        insert.setInt(2, generation);
        insert.setBytes(3, variables.toByteArray());
        insert.setString(4, values.append(']').toString());
        insert.executeUpdate();
        variables.reset();
        values.setLength(1);
    }
}
