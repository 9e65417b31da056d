package com.zelkorant.plugin.optimization.miga.cli;

import java.util.Locale;

/** How numbers are written: compactly for people, exactly for files. */
final class Numbers {
    private Numbers() {}

    /** Six significant digits without trailing zeros: 1, 0.5, 420.969, 1.5e-07. */
    static String compact(double value) {
        if (Double.isNaN(value) || Double.isInfinite(value)) return Double.toString(value);
        if (value == Math.rint(value) && Math.abs(value) < 1e15) return Long.toString((long) value);
        String text = String.format(Locale.ROOT, "%.6g", value);
        int exponent = text.indexOf('e');
        String mantissa = exponent < 0 ? text : text.substring(0, exponent);
        String rest = exponent < 0 ? "" : text.substring(exponent);
        if (mantissa.contains(".")) mantissa = mantissa.replaceAll("0+$", "").replaceAll("\\.$", "");
        return mantissa + rest;
    }

    /** A fixed-width scientific form for tables. */
    static String table(double value) {
        return String.format(Locale.ROOT, "%15.6e", value);
    }

    /** The shortest text that reads back as the same double. */
    static String exact(double value) {
        return Double.toString(value);
    }

    /** A JSON number, or null for the values JSON has no number for. */
    static String json(double value) {
        return Double.isNaN(value) || Double.isInfinite(value) ? "null" : Double.toString(value);
    }
}
