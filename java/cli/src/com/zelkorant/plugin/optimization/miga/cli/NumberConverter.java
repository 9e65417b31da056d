package com.zelkorant.plugin.optimization.miga.cli;

import java.util.Locale;
import picocli.CommandLine;

/**
 * The numbers of the options: decimal or scientific, and nan, inf and -inf (also infinity) in
 * any case, so that a value people write as a program prints it reaches the option's own check,
 * whose message names the values it accepts.
 */
final class NumberConverter implements CommandLine.ITypeConverter<Double> {
    /** Makes every option of type double or Double on the command line read its value here. */
    static CommandLine register(CommandLine line) {
        NumberConverter converter = new NumberConverter();
        return line.registerConverter(Double.class, converter).registerConverter(double.class, converter);
    }

    @Override
    public Double convert(String value) {
        String text = value.strip().toLowerCase(Locale.ROOT);
        String unsigned = text.startsWith("-") || text.startsWith("+") ? text.substring(1) : text;
        if (unsigned.equals("nan")) return Double.NaN;
        if (unsigned.equals("inf") || unsigned.equals("infinity"))
            return text.startsWith("-") ? Double.NEGATIVE_INFINITY : Double.POSITIVE_INFINITY;
        try {
            // Java's own words (NaN, Infinity) are read above; a trailing d or f is no number here.
            if (!unsigned.isEmpty() && Character.isLetter(unsigned.charAt(unsigned.length() - 1)))
                throw new NumberFormatException();
            return Double.parseDouble(text);
        } catch (NumberFormatException e) {
            throw new CommandLine.TypeConversionException("'" + value + "' is not a number");
        }
    }
}
