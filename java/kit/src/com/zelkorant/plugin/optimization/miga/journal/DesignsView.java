package com.zelkorant.plugin.optimization.miga.journal;

/**
 * The {@code designs} view of a journal: one row per design, with the columns of the table that
 * schema version 1 kept, unpacked by SQL alone from each generation's row of
 * {@code generation_designs}, so that a query through {@code sqlite3} or any other SQLite reader
 * sees the designs as before while the journal writes and reads one row per generation.
 *
 * <p>{@code value_bits} is put together from the eight little-endian bytes of the design's value
 * (read through {@code hex}, as SQLite has no function that reads an integer from a BLOB), so it
 * is exact for every value, NaN payloads included. {@code value} is made from those bits by
 * integer arithmetic and one power of two ({@code pow}, of SQLite's math functions), which is
 * exact for every finite double, subnormals included; it is NULL for NaN and an infinity for an
 * infinity, as the table's REAL column held.
 */
final class DesignsView {
    private DesignsView() {}

    /** The statement that makes the view. */
    static String create() {
        return "CREATE VIEW designs (run, generation, design, variables, value_bits, value) AS"
                + " WITH RECURSIVE indices (i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM indices"
                + "   WHERE i + 1 < (SELECT max(designs_per_generation) FROM runs)),"
                + " cells AS (SELECT b.run AS run, b.number AS generation, n.i AS design,"
                + "   substr(b.variables, n.i * r.variables * 8 + 1, r.variables * 8) AS variables,"
                + "   hex(substr(b.value_bits, n.i * 8 + 1, 8)) AS h"
                + "   FROM generation_designs b JOIN runs r ON r.id = b.run JOIN indices n ON n.i < length(b.value_bits) / 8),"
                + " decoded AS (SELECT run, generation, design, variables, " + bitsFromHex() + " AS bits FROM cells)"
                + " SELECT run, generation, design, variables, bits, " + valueFromBits() + " FROM decoded";
    }

    /** The integer of {@code h}, the hex of eight little-endian bytes; a shift into the sign bit wraps. */
    private static String bitsFromHex() {
        StringBuilder sql = new StringBuilder("(");
        for (int b = 0; b < 8; b++) {
            if (b > 0) sql.append(" | ");
            sql.append("(((instr('0123456789ABCDEF', substr(h, ").append(2 * b + 1).append(", 1)) - 1) << 4")
                    .append(" | (instr('0123456789ABCDEF', substr(h, ").append(2 * b + 2).append(", 1)) - 1)) << ")
                    .append(8 * b).append(')');
        }
        return sql.append(')').toString();
    }

    /** The double of the raw bits {@code bits}: NULL for NaN; sign × significand × a power of two otherwise. */
    private static String valueFromBits() {
        String exponent = "((bits >> 52) & 2047)";
        String fraction = "(bits & 4503599627370495)";
        return "CASE WHEN " + exponent + " = 2047 THEN"
                + " CASE WHEN " + fraction + " <> 0 THEN NULL WHEN bits < 0 THEN -9e999 ELSE 9e999 END"
                + " ELSE (CASE WHEN bits < 0 THEN -1.0 ELSE 1.0 END)"
                + " * (" + fraction + " + CASE WHEN " + exponent + " = 0 THEN 0 ELSE 4503599627370496 END)"
                + " * pow(2.0, max(" + exponent + ", 1) - 1075) END";
    }
}
