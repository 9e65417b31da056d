package com.zelkorant.plugin.optimization.miga.journal;

/**
 * The {@code designs} view of a journal: one row per design, with the columns of the table that
 * schema version 1 kept, unpacked by SQL alone from each generation's row of
 * {@code generation_designs}, so that a query through {@code sqlite3} or any other SQLite reader
 * sees the designs as before while the journal writes and reads one row per generation.
 *
 * <p>The generation's value bits are a JSON array of 64-bit integers, which {@code json_each}
 * reads once per generation, so {@code value_bits} is exact for every value, NaN payloads
 * included. {@code value} is made from those bits by integer arithmetic and one power of two
 * ({@code pow}, of SQLite's math functions), which is exact for every finite double, subnormals
 * and -0.0 included; it is NULL for NaN and an infinity for an infinity, as the table's REAL
 * column held. A design's {@code variables} is its slice of the generation's BLOB.
 */
final class DesignsView {
    private DesignsView() {}

    /** The statement that makes the view. */
    static String create() {
        return "CREATE VIEW designs (run, generation, design, variables, value_bits, value) AS"
                + " SELECT b.run, b.number, j.key, substr(b.variables, j.key * r.variables * 8 + 1, r.variables * 8),"
                + " j.value, " + valueFromBits("j.value")
                + " FROM generation_designs b JOIN runs r ON r.id = b.run JOIN json_each(b.value_bits) j";
    }

    /** The double of the raw bits {@code bits}: NULL for NaN; sign × significand × a power of two otherwise. */
    private static String valueFromBits(String bits) {
        String exponent = "((" + bits + " >> 52) & 2047)";
        String fraction = "(" + bits + " & 4503599627370495)";
        String negative = bits + " < 0";
        return "CASE WHEN " + exponent + " = 2047 THEN"
                + " CASE WHEN " + fraction + " <> 0 THEN NULL WHEN " + negative + " THEN -9e999 ELSE 9e999 END"
                + " ELSE (CASE WHEN " + negative + " THEN -1.0 ELSE 1.0 END)"
                + " * (" + fraction + " + CASE WHEN " + exponent + " = 0 THEN 0 ELSE 4503599627370496 END)"
                + " * pow(2.0, max(" + exponent + ", 1) - 1075) END";
    }
}
