package com.zelkorant.plugin.optimization.miga.cli;

import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;
import java.util.Locale;

/**
 * How a design's values are written for the user's program (--format). Both forms read back
 * as exactly the double the run holds.
 */
enum ValueFormat {
    /** 17 significant digits in scientific notation, e.g. 4.4256504158083470e+00: the default. */
    SCIENTIFIC {
        @Override
        String text(double value) {
            return scientific(value);
        }
    },
    /**
     * The shortest decimal that reads back as the same double, never with an exponent, e.g.
     * 4.425650415808347 or 0.000001: for tools that read no exponent, such as bc.
     */
    PLAIN {
        @Override
        String text(double value) {
            return plain(value);
        }
    };

    private static final RoundingMode[] ROUNDINGS = {RoundingMode.HALF_EVEN, RoundingMode.DOWN, RoundingMode.UP};

    /** The value's text in this form. */
    abstract String text(double value);

    @Override
    public String toString() {
        return name().toLowerCase(Locale.ROOT);
    }

    /**
     * 17 significant digits in scientific notation: the text of {@code %.16e}, which pads the
     * digits of {@link Double#toString(double)} (they read back as the same double) with zeros,
     * built here from those digits, several times faster than the formatter. That counts where
     * a generation of designs goes to a program as text.
     */
    static String scientific(double value) {
        if (!Double.isFinite(value)) return String.format(Locale.ROOT, "%.16e", value);
        boolean negative = Double.doubleToRawLongBits(value) < 0;
        if (value == 0) return negative ? "-0.0000000000000000e+00" : "0.0000000000000000e+00";
        String text = Double.toString(Math.abs(value));
        int e = text.indexOf('E');
        String mantissa = e < 0 ? text : text.substring(0, e);
        int exponent = e < 0 ? 0 : Integer.parseInt(text.substring(e + 1));
        int point = mantissa.indexOf('.');
        String digits = mantissa.substring(0, point) + mantissa.substring(point + 1);
        exponent += point - 1;
        int first = 0;
        while (digits.charAt(first) == '0') first++;
        exponent -= first;
        int last = digits.length();
        while (digits.charAt(last - 1) == '0') last--;
        if (last - first > 17) return String.format(Locale.ROOT, "%.16e", value);
        StringBuilder b = new StringBuilder(24);
        if (negative) b.append('-');
        b.append(digits.charAt(first)).append('.').append(digits, first + 1, last);
        for (int i = last - first; i < 17; i++) b.append('0');
        b.append(exponent < 0 ? "e-" : "e+");
        int magnitude = Math.abs(exponent);
        if (magnitude < 10) b.append('0');
        return b.append(magnitude).toString();
    }

    /** The shortest plain decimal of a finite value that parses back to it; NaN and infinities by name. */
    static String plain(double value) {
        if (Double.isNaN(value)) return "nan";
        if (Double.isInfinite(value)) return value > 0 ? "inf" : "-inf";
        if (value == 0) return Double.doubleToRawLongBits(value) == 0 ? "0" : "-0";
        // Double.toString reads back as the value, at times with a digit more than the shortest
        // text that does: fewer digits are tried, rounded to nearest and either way, until
        // none reads back.
        BigDecimal shortest = new BigDecimal(Double.toString(value)).stripTrailingZeros();
        for (int digits = shortest.precision() - 1; digits >= 1; digits--) {
            BigDecimal found = null;
            for (RoundingMode mode : ROUNDINGS) {
                BigDecimal rounded = shortest.round(new MathContext(digits, mode));
                if (rounded.doubleValue() == value) {
                    found = rounded;
                    break;
                }
            }
            if (found == null) break;
            shortest = found;
        }
        return shortest.stripTrailingZeros().toPlainString();
    }
}
