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
            return String.format(Locale.ROOT, "%.16e", value);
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

    /** The value's text in this form. */
    abstract String text(double value);

    @Override
    public String toString() {
        return name().toLowerCase(Locale.ROOT);
    }

    /** The shortest plain decimal of a finite value that parses back to it; NaN and infinities by name. */
    static String plain(double value) {
        if (Double.isNaN(value)) return "nan";
        if (Double.isInfinite(value)) return value > 0 ? "inf" : "-inf";
        if (value == 0) return Double.doubleToRawLongBits(value) == 0 ? "0" : "-0";
        BigDecimal exact = new BigDecimal(value);
        for (int digits = 1; digits < 17; digits++) {
            BigDecimal rounded = exact.round(new MathContext(digits, RoundingMode.HALF_EVEN));
            if (rounded.doubleValue() == value) return rounded.stripTrailingZeros().toPlainString();
        }
        return exact.round(new MathContext(17, RoundingMode.HALF_EVEN)).stripTrailingZeros().toPlainString();
    }
}
