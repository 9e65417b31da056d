package com.zelkorant.plugin.optimization.miga.cli;

import java.awt.Graphics2D;
import java.awt.geom.Rectangle2D;
import java.text.FieldPosition;
import java.text.NumberFormat;
import java.text.ParsePosition;
import java.util.ArrayList;
import java.util.List;
import org.jfree.chart.axis.LogarithmicAxis;
import org.jfree.chart.axis.NumberTick;
import org.jfree.ui.RectangleEdge;
import org.jfree.ui.TextAnchor;

/**
 * The tick labels of every chart's value axis, in one format: the compact numbers of the
 * report (0.5, 420.969, 1.5e-07). A log axis that spans only a decade or two labels 2 and 5
 * (or every digit) of each decade as well, so that it shows more than two or three labels.
 */
final class ValueTicks {
    private ValueTicks() {}

    /** The format of the tick labels of a linear value axis. */
    static final NumberFormat FORMAT = new NumberFormat() {
        private static final long serialVersionUID = 1L;

        @Override
        public StringBuffer format(double number, StringBuffer toAppendTo, FieldPosition pos) {
            return toAppendTo.append(Numbers.compact(number));
        }

        @Override
        public StringBuffer format(long number, StringBuffer toAppendTo, FieldPosition pos) {
            return toAppendTo.append(number);
        }

        @Override
        public Number parse(String source, ParsePosition parsePosition) {
            return null;
        }
    };

    /** A log axis with the labels above. */
    static final class LogAxis extends LogarithmicAxis {
        private static final long serialVersionUID = 1L;

        LogAxis(String label) {
            super(label);
            setStrictValuesFlag(false);
        }

        @Override
        @SuppressWarnings({"rawtypes", "unchecked"})
        protected List refreshTicksVertical(Graphics2D g2, Rectangle2D dataArea, RectangleEdge edge) {
            double lower = getLowerBound();
            double upper = getUpperBound();
            if (!(lower > 0) || !(upper > lower)) return super.refreshTicksVertical(g2, dataArea, edge);
            double decades = Math.log10(upper / lower);
            String labelled = decades <= 1.2 ? "123456789" : decades <= 2.5 ? "125" : "1";
            List ticks = new ArrayList();
            for (int exponent = (int) Math.floor(Math.log10(lower)); exponent <= (int) Math.ceil(Math.log10(upper));
                    exponent++) {
                for (int digit = 1; digit <= 9; digit++) {
                    // Parsed from text, so that 3e-5 is the double nearest to it.
                    double value = Double.parseDouble(digit + "e" + exponent);
                    if (value < lower || value > upper) continue;
                    boolean label = labelled.indexOf((char) ('0' + digit)) >= 0;
                    ticks.add(new NumberTick(value, label ? Numbers.compact(value) : "", TextAnchor.CENTER_RIGHT,
                            TextAnchor.CENTER, 0.0));
                }
            }
            return ticks;
        }
    }
}
