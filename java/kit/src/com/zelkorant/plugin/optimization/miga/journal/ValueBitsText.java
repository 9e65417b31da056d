package com.zelkorant.plugin.optimization.miga.journal;

/**
 * The raw bits of a generation's values as the journal keeps them: a JSON array of 64-bit
 * integers, {@code [4611686018427387904,-4503599627370496,...]}, which SQL reads exactly with
 * {@code json_each}.
 */
final class ValueBitsText {
    private ValueBitsText() {}

    /** The array of the raw bits of {@code values}. */
    static String write(double[] values) {
        StringBuilder text = new StringBuilder(values.length * 20 + 2).append('[');
        for (int i = 0; i < values.length; i++) {
            if (i > 0) text.append(',');
            text.append(Double.doubleToRawLongBits(values[i]));
        }
        return text.append(']').toString();
    }

    /**
     * Reads an array of exactly {@code bits.length} integers into {@code bits}.
     *
     * @return whether {@code text} is such an array (whitespace between its tokens allowed)
     */
    static boolean read(String text, long[] bits) {
        if (text == null) return false;
        int at = skip(text, 0);
        if (at >= text.length() || text.charAt(at) != '[') return false;
        at = skip(text, at + 1);
        for (int i = 0; i < bits.length; i++) {
            if (i > 0) {
                if (at >= text.length() || text.charAt(at) != ',') return false;
                at = skip(text, at + 1);
            }
            boolean negative = at < text.length() && text.charAt(at) == '-';
            if (negative) at++;
            int start = at;
            long value = 0; // accumulated negated, so that Long.MIN_VALUE fits
            while (at < text.length() && text.charAt(at) >= '0' && text.charAt(at) <= '9') {
                int digit = text.charAt(at++) - '0';
                if (value < (Long.MIN_VALUE + digit) / 10) return false;
                value = value * 10 - digit;
            }
            if (at == start || (!negative && value == Long.MIN_VALUE)) return false;
            bits[i] = negative ? value : -value;
            at = skip(text, at);
        }
        if (at >= text.length() || text.charAt(at) != ']') return false;
        return skip(text, at + 1) == text.length();
    }

    private static int skip(String text, int at) {
        while (at < text.length() && Character.isWhitespace(text.charAt(at))) at++;
        return at;
    }
}
