package com.zelkorant.plugin.optimization.miga.journal;

/** Reads the comma-separated value bits that SQLite's group_concat makes of a generation's rows. */
final class ValueBitsText {
    private ValueBitsText() {}

    /** The {@code count} signed decimal integers of {@code text}, or null when it holds anything else. */
    static long[] parse(String text, int count) {
        if (text == null) return null;
        long[] bits = new long[count];
        int at = 0;
        int length = text.length();
        for (int i = 0; i < count; i++) {
            if (i > 0) {
                if (at >= length || text.charAt(at) != ',') return null;
                at++;
            }
            boolean negative = at < length && text.charAt(at) == '-';
            if (negative) at++;
            int start = at;
            // Accumulated negatively, so that Long.MIN_VALUE fits.
            long value = 0;
            while (at < length && text.charAt(at) >= '0' && text.charAt(at) <= '9') {
                int digit = text.charAt(at) - '0';
                if (value < (Long.MIN_VALUE + digit) / 10) return null;
                value = value * 10 - digit;
                at++;
            }
            if (at == start || at - start > 19) return null;
            if (!negative) {
                if (value == Long.MIN_VALUE) return null;
                value = -value;
            }
            bits[i] = value;
        }
        return at == length ? bits : null;
    }
}
