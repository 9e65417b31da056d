package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import javax.xml.parsers.DocumentBuilderFactory;
import org.jfree.chart.axis.ValueTick;
import org.jfree.ui.RectangleEdge;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import org.w3c.dom.Document;

/** --plot in both formats and all three kinds of chart. */
class ConvergencePlotTest {

    static Stream<Arguments> charts() {
        return Stream.of(
                Arguments.of(List.of(), "one run", "best so far"),
                Arguments.of(List.of("--runs", "3"), "runs", "median, quartile band"),
                Arguments.of(List.of("--runs", "2", "--compare", "population=10,20"), "compare", "population=20"));
    }

    private static Path draw(Path dir, String file, List<String> extra, String... more) {
        List<String> own = new ArrayList<>(extra);
        own.addAll(List.of(more));
        List<String> args = Cli.with(List.of("--function", "sphere", "--dimensions", "3", "--islands", "3",
                "--population", "10", "--generations", "40", "--quiet", "--plot-size", "640x400"), own);
        Path plot = dir.resolve(file);
        args.addAll(List.of("--plot", plot.toString()));
        Cli.Outcome outcome = Cli.run(args.toArray(String[]::new));
        assertEquals(0, outcome.status(), outcome::toString);
        return plot;
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("charts")
    void theSvgParsesAsXmlWithTheLegendAndALogScaleForValuesThatSpanDecades(List<String> extra, String kind,
            String legend, @TempDir Path dir) throws Exception {
        Path svg = draw(dir, "plot.svg", extra);
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
        Document document = factory.newDocumentBuilder().parse(svg.toFile());
        assertEquals("svg", document.getDocumentElement().getTagName());
        assertEquals("640", document.getDocumentElement().getAttribute("width"));
        String text = document.getDocumentElement().getTextContent();
        assertTrue(text.contains(legend), kind + " legend");
        assertTrue(text.contains("log scale"), "sphere values over 40 generations span decades");

        Path flat = draw(dir, "flat.svg", extra, "--generations", "1");
        assertTrue(!Files.readString(flat).contains("log scale"), "one generation spans no decades");
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("charts")
    void thePngDecodesToAnImageOfTheRequestedSize(List<String> extra, String kind, String legend, @TempDir Path dir)
            throws Exception {
        BufferedImage image = ImageIO.read(draw(dir, "plot.PNG", extra).toFile());
        assertNotNull(image, kind);
        assertEquals(640, image.getWidth());
        assertEquals(400, image.getHeight());
    }

    static Stream<Arguments> logRanges() {
        return Stream.of(
                Arguments.of(3.0, 40.0, List.of("3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40")),
                Arguments.of(3.0, 250.0, List.of("5", "10", "20", "50", "100", "200")),
                Arguments.of(2e-6, 30.0, List.of("1e-05", "0.0001", "0.001", "0.01", "0.1", "1", "10")));
    }

    /** A log axis over a decade or two labels more than its decades, in the report's number format. */
    @ParameterizedTest
    @MethodSource("logRanges")
    void aLogAxisOverOneOrTwoDecadesLabelsMoreThanTheDecades(double lower, double upper, List<String> labels) {
        ValueTicks.LogAxis axis = new ValueTicks.LogAxis("best value");
        axis.setRange(lower, upper);
        List<String> shown = new ArrayList<>();
        for (Object tick : axis.refreshTicksVertical(null, null, RectangleEdge.LEFT)) {
            String text = ((ValueTick) tick).getText();
            if (!text.isEmpty()) shown.add(text);
        }
        assertEquals(labels, shown);
    }

    @ParameterizedTest(name = "{1}")
    @MethodSource("charts")
    void evaluationsOnTheXAxisAndTheTargetsLine(List<String> extra, String kind, String legend, @TempDir Path dir)
            throws Exception {
        String svg = Files.readString(draw(dir, "plot.svg", extra, "--x-axis", "evaluations", "--target", "0.0001"));
        assertTrue(svg.contains(">evaluations<"), kind);
        assertTrue(svg.contains(">target 0.0001<"), kind);
        // 40 generations of 3 islands of 10 (the compared population of 20 goes further)
        assertTrue(svg.contains(">1,200<") || svg.contains(">1200<") || svg.contains(">1000<"), kind);
    }
}
