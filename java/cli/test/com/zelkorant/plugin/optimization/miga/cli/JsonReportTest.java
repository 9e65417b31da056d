package com.zelkorant.plugin.optimization.miga.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** --json parses as JSON and holds the settings and the results that the run printed. */
class JsonReportTest {

    @Test
    void oneRunAndAComparisonReadBackWithTheirSettingsAndResults(@TempDir Path dir) throws Exception {
        Path one = dir.resolve("one.json");
        Cli.Outcome outcome = Cli.run("--function", "levy", "--dimensions", "3", "--islands", "3", "--population",
                "10", "--generations", "12", "--quiet", "--json", one.toString());
        assertEquals(0, outcome.status(), outcome::toString);
        Map<?, ?> root = (Map<?, ?>) new Parser(Files.readString(one)).document();
        Map<?, ?> settings = (Map<?, ?>) root.get("settings");
        assertEquals("levy", settings.get("function"));
        assertEquals(-10.0, settings.get("lower"));
        assertEquals(2.0 / 48, settings.get("mutation"));
        assertNull(settings.get("target"));
        Map<?, ?> result = (Map<?, ?>) root.get("result");
        assertEquals(12.0, result.get("generations"));
        assertEquals(360.0, result.get("evaluations"));
        assertEquals("completed", result.get("stopReason"));
        String printed = outcome.outLines().get(2).split(" ")[2].replace(";", "");
        assertEquals(printed, Numbers.compact((Double) result.get("bestValue")));
        assertEquals(List.of(1.0, 1.0, 1.0), ((Map<?, ?>) root.get("optimum")).get("design"));

        Path compared = dir.resolve("compare.json");
        assertEquals(0, Cli.run("--generations", "5", "--islands", "2", "--population", "8", "--runs", "2",
                "--target", "50", "--compare", "dimensions=2,4", "--quiet", "--json", compared.toString()).status());
        Map<?, ?> comparison = (Map<?, ?>) ((Map<?, ?>) new Parser(Files.readString(compared)).document()).get("compare");
        assertEquals("dimensions", comparison.get("setting"));
        List<?> groups = (List<?>) comparison.get("groups");
        assertEquals(2, groups.size());
        Map<?, ?> second = (Map<?, ?>) groups.get(1);
        assertEquals("4", second.get("value"));
        assertEquals(4, ((List<?>) ((Map<?, ?>) second.get("optimum")).get("design")).size());
        List<?> runs = (List<?>) second.get("runs");
        assertEquals(List.of(1.0, 2.0), runs.stream().map(r -> ((Map<?, ?>) r).get("seed")).toList());
        long reached = runs.stream().filter(r -> (Double) ((Map<?, ?>) r).get("bestValue") <= 50).count();
        assertEquals((double) reached, ((Map<?, ?>) second.get("summary")).get("reachedTarget"));
    }

    /** A strict reader of JSON text: objects, arrays, strings, numbers, true, false and null. */
    private static final class Parser {
        private final String text;
        private int at;

        Parser(String text) {
            this.text = text;
        }

        Object document() {
            Object value = value();
            space();
            if (at != text.length()) throw error("text after the document");
            return value;
        }

        private Object value() {
            space();
            if (at >= text.length()) throw error("end of text");
            char c = text.charAt(at);
            if (c == '{') return object();
            if (c == '[') return array();
            if (c == '"') return string();
            for (String word : new String[] {"true", "false", "null"}) {
                if (text.startsWith(word, at)) {
                    at += word.length();
                    return word.equals("null") ? null : Boolean.valueOf(word);
                }
            }
            int start = at;
            while (at < text.length() && "+-0123456789.eE".indexOf(text.charAt(at)) >= 0) at++;
            String number = text.substring(start, at);
            if (!number.matches("-?(0|[1-9]\\d*)(\\.\\d+)?([eE][+-]?\\d+)?")) throw error("bad number '" + number + "'");
            return Double.parseDouble(number);
        }

        private Map<String, Object> object() {
            Map<String, Object> map = new LinkedHashMap<>();
            at++;
            space();
            if (peek('}')) return map;
            do {
                space();
                String key = string();
                space();
                expect(':');
                if (map.containsKey(key)) throw error("repeated key " + key);
                map.put(key, value());
                space();
            } while (peek(','));
            expect('}');
            return map;
        }

        private List<Object> array() {
            List<Object> list = new ArrayList<>();
            at++;
            space();
            if (peek(']')) return list;
            do {
                list.add(value());
                space();
            } while (peek(','));
            expect(']');
            return list;
        }

        private String string() {
            expect('"');
            StringBuilder b = new StringBuilder();
            while (at < text.length() && text.charAt(at) != '"') {
                char c = text.charAt(at++);
                if (c < 0x20) throw error("control character in a string");
                if (c == '\\') {
                    char e = text.charAt(at++);
                    int i = "\"\\/bfnrt".indexOf(e);
                    if (e == 'u') {
                        b.append((char) Integer.parseInt(text.substring(at, at + 4), 16));
                        at += 4;
                    } else if (i >= 0) {
                        b.append("\"\\/\b\f\n\r\t".charAt(i));
                    } else {
                        throw error("bad escape");
                    }
                } else {
                    b.append(c);
                }
            }
            expect('"');
            return b.toString();
        }

        private boolean peek(char c) {
            if (at < text.length() && text.charAt(at) == c) {
                at++;
                return true;
            }
            return false;
        }

        private void expect(char c) {
            if (!peek(c)) throw error("expected '" + c + "'");
        }

        private void space() {
            while (at < text.length() && " \t\r\n".indexOf(text.charAt(at)) >= 0) at++;
        }

        private IllegalStateException error(String what) {
            return new IllegalStateException(what + " at " + at + ": " + text.substring(Math.max(0, at - 20),
                    Math.min(text.length(), at + 20)));
        }
    }
}
