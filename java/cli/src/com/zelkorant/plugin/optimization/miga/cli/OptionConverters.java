package com.zelkorant.plugin.optimization.miga.cli;

import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import picocli.CommandLine;

/** The converters that options of several groups share: durations and enum constants. */
final class OptionConverters {
    private OptionConverters() {}

    /** An option's value among an enum's constants, by name in any case; the message lists them. */
    abstract static class EnumConverter<E extends Enum<E>> implements CommandLine.ITypeConverter<E> {
        private final Class<E> type;

        EnumConverter(Class<E> type) {
            this.type = type;
        }

        @Override
        public E convert(String value) {
            List<String> names = new ArrayList<>();
            for (E constant : type.getEnumConstants()) {
                if (constant.name().equalsIgnoreCase(value)) return constant;
                names.add(constant.name().toLowerCase(Locale.ROOT));
            }
            throw new CommandLine.TypeConversionException("'" + value + "' is not one of " + String.join(", ", names));
        }
    }

    /** A duration: plain seconds, or a number followed by ms, s, m or h. */
    static final class DurationConverter implements CommandLine.ITypeConverter<Duration> {
        @Override
        public Duration convert(String value) {
            String text = value.trim().toLowerCase(Locale.ROOT);
            double scale = 1.0;
            String[][] units = {{"ms", "0.001"}, {"s", "1"}, {"m", "60"}, {"h", "3600"}};
            for (String[] unit : units) {
                if (text.endsWith(unit[0])) {
                    scale = Double.parseDouble(unit[1]);
                    text = text.substring(0, text.length() - unit[0].length());
                    break;
                }
            }
            try {
                double seconds = Double.parseDouble(text) * scale;
                if (!Double.isFinite(seconds) || seconds > 1e9) throw new NumberFormatException();
                Duration duration = Duration.ofNanos(Math.round(seconds * 1e9));
                if (duration.isNegative() || duration.isZero())
                    throw new CommandLine.TypeConversionException("'" + value + "' is not above 0");
                return duration;
            } catch (NumberFormatException e) {
                throw new CommandLine.TypeConversionException("'" + value + "' is not a time such as 30, 500ms, 30s or 2m");
            }
        }
    }
}
