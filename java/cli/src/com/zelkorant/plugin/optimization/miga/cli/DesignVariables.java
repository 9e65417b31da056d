package com.zelkorant.plugin.optimization.miga.cli;

import com.google.gson.JsonArray;
import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParseException;
import com.google.gson.JsonParser;
import java.io.EOFException;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Locale;
import java.util.Set;
import java.util.regex.Pattern;

/**
 * The variables of --variables: a name, bounds and bits each, read from CSV (a header row
 * {@code name,lower,upper[,bits]}, then one row per variable) or JSON (an array of objects
 * with those fields). Names are identifiers, so that each is a placeholder {@code {name}} and
 * the environment variable {@code MIGA_NAME} of the program.
 */
final class DesignVariables {
    private DesignVariables() {}

    /** One variable of the design. */
    record Variable(String name, double lower, double upper, int bits) {}

    /** The fields of a variable, the last one optional. */
    private static final List<String> FIELDS = List.of("name", "lower", "upper", "bits");
    private static final Pattern NAME = Pattern.compile("[A-Za-z_][A-Za-z0-9_]{0,63}");
    /**
     * The names of the placeholders of the whole design and of its values by position, and n,
     * whose environment variable MIGA_N holds the count.
     */
    private static final Pattern RESERVED = Pattern.compile("x[0-9]*|n", Pattern.CASE_INSENSITIVE);

    /** The variables of the file, every one checked; bits default to defaultBits. */
    static List<Variable> read(Path file, int defaultBits) throws IOException {
        String text = Files.readString(file, StandardCharsets.UTF_8);
        if (text.startsWith("\uFEFF")) text = text.substring(1);
        List<Variable> variables = text.stripLeading().startsWith("[") ? json(text, defaultBits) : csv(text, defaultBits);
        if (variables.isEmpty()) throw new IllegalArgumentException("declares no variable");
        Set<String> seen = new HashSet<>();
        for (Variable v : variables) {
            if (!seen.add(v.name().toUpperCase(Locale.ROOT)))
                throw new IllegalArgumentException("declares '" + v.name() + "' twice (names differ in more than case)");
        }
        return variables;
    }

    private static List<Variable> csv(String text, int defaultBits) {
        List<Variable> variables = new ArrayList<>();
        String[] lines = text.split("\\R");
        List<String> header = null;
        for (int n = 0; n < lines.length; n++) {
            String line = lines[n].strip();
            if (line.isEmpty() || line.startsWith("#")) continue;
            List<String> cells = new ArrayList<>();
            for (String cell : line.split(",", -1)) cells.add(cell.strip());
            if (header == null) {
                header = cells.stream().map(c -> c.toLowerCase(Locale.ROOT)).toList();
                if (!header.containsAll(List.of("name", "lower", "upper")))
                    throw new IllegalArgumentException("line " + (n + 1)
                            + " is not a header with name, lower, upper and bits");
                continue;
            }
            // A row may leave out bits, the header's last field, and take the default.
            boolean bitsLeftOut = cells.size() == header.size() - 1 && header.get(header.size() - 1).equals("bits");
            if (cells.size() != header.size() && !bitsLeftOut)
                throw new IllegalArgumentException("line " + (n + 1) + " has " + cells.size() + " fields, the header "
                        + header.size());
            String where = "line " + (n + 1);
            String bits = header.contains("bits") && !bitsLeftOut ? cells.get(header.indexOf("bits")) : "";
            variables.add(variable(where, cells.get(header.indexOf("name")), cells.get(header.indexOf("lower")),
                    cells.get(header.indexOf("upper")), bits.isEmpty() ? null : bits, defaultBits));
        }
        return variables;
    }

    private static List<Variable> json(String text, int defaultBits) {
        JsonElement root;
        try {
            root = JsonParser.parseString(text);
        } catch (JsonParseException e) {
            Throwable cause = e.getCause() != null ? e.getCause() : e;
            if (cause instanceof EOFException)
                throw new IllegalArgumentException("is not valid JSON: unexpected end of file at line "
                        + Math.max(1, text.lines().count()));
            throw new IllegalArgumentException("is not valid JSON: " + cause.getMessage());
        }
        if (!root.isJsonArray()) throw new IllegalArgumentException("is not a JSON array of variables");
        JsonArray array = root.getAsJsonArray();
        List<Variable> variables = new ArrayList<>();
        for (int i = 0; i < array.size(); i++) {
            String where = "variable " + (i + 1);
            if (!array.get(i).isJsonObject()) throw new IllegalArgumentException(where + " is not an object");
            JsonObject o = array.get(i).getAsJsonObject();
            for (String key : o.keySet()) {
                if (!FIELDS.contains(key))
                    throw new IllegalArgumentException(where + " has the unknown field '" + key + "' (the fields are "
                            + String.join(", ", FIELDS) + ")");
            }
            variables.add(variable(where, field(o, "name", where), field(o, "lower", where), field(o, "upper", where),
                    o.has("bits") ? field(o, "bits", where) : null, defaultBits));
        }
        return variables;
    }

    private static String field(JsonObject o, String name, String where) {
        JsonElement e = o.get(name);
        if (e == null || !e.isJsonPrimitive()) throw new IllegalArgumentException(where + " has no " + name);
        return e.getAsString();
    }

    private static Variable variable(String where, String name, String lower, String upper, String bits, int defaultBits) {
        if (!NAME.matcher(name).matches())
            throw new IllegalArgumentException(where + ": the name '" + name
                    + "' is not letters, digits and _ starting with a letter or _ (at most 64)");
        if (RESERVED.matcher(name).matches())
            throw new IllegalArgumentException(where + ": the name '" + name
                    + "' is kept for the placeholders {x}, {x1}, ... and MIGA_N");
        double lo = number(where, "lower", lower);
        double up = number(where, "upper", upper);
        if (!(lo < up)) throw new IllegalArgumentException(where + ": lower " + lower + " is not below upper " + upper);
        int b;
        try {
            b = bits == null ? defaultBits : Integer.parseInt(bits);
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException(where + ": bits '" + bits + "' is not a whole number");
        }
        if (b < 1 || b > 32) throw new IllegalArgumentException(where + ": bits " + b + " is not between 1 and 32");
        return new Variable(name, lo, up, b);
    }

    private static double number(String where, String what, String text) {
        try {
            double value = Double.parseDouble(text);
            if (Double.isFinite(value)) return value;
        } catch (NumberFormatException e) {
            // falls through to the message below
        }
        throw new IllegalArgumentException(where + ": " + what + " '" + text + "' is not a finite number");
    }
}
