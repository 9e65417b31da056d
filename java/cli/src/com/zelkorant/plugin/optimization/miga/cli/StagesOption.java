package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.ZoomSchedule;
import picocli.CommandLine;

/**
 * The value of --stages: each stage's share of the generations in percent, such as 72,28 or 70,15,15;
 * 100 is one stage, and {@code auto} (null) the kit's default strategy.
 */
final class StagesOption implements CommandLine.ITypeConverter<ZoomSchedule> {
    /** How far the percentages' sum may be from 100, for shares written in decimal (the kit allows 1e-9 of 1). */
    private static final double SUM_TOLERANCE = 1e-7;

    @Override
    public ZoomSchedule convert(String value) {
        if (value.trim().equals("auto")) return null;
        String[] parts = value.split(",", -1);
        double[] fractions = new double[parts.length];
        double sum = 0;
        for (int i = 0; i < parts.length; i++) {
            double percent;
            try {
                percent = Double.parseDouble(parts[i].trim());
            } catch (NumberFormatException e) {
                throw new CommandLine.TypeConversionException("'" + value + "' is not a list of percentages such as 70,15,15: '"
                        + parts[i].trim() + "' is not a number");
            }
            if (!(percent > 0) || !Double.isFinite(percent))
                throw new CommandLine.TypeConversionException("'" + value + "' has a stage of " + parts[i].trim()
                        + " %; every stage needs a share above 0");
            fractions[i] = percent / 100.0;
            sum += percent;
        }
        if (Math.abs(sum - 100.0) > SUM_TOLERANCE)
            throw new CommandLine.TypeConversionException("'" + value + "' sums to "
                    + Numbers.compact(sum) + " %, not 100 %");
        return ZoomSchedule.of(fractions);
    }
}
