package com.zelkorant.plugin.optimization.miga.cli;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * What the output calls the user's program: the file name of the program itself, not of the
 * interpreter that runs it. For {@code python3 -u obj.py {x}} that is obj.py: a first word
 * found in $PATH followed by an argument that names an existing file gives that file's name;
 * otherwise the first word's (sim.sh for {@code ./sim.sh in.dat}).
 */
final class ProgramLabel {
    private ProgramLabel() {}

    static String of(List<String> words) {
        String first = words.get(0);
        if (!first.contains("/")) {
            for (String word : words.subList(1, words.size())) {
                if (word.startsWith("-") || word.contains("{")) continue;
                try {
                    Path file = Path.of(word);
                    if (Files.isRegularFile(file)) return name(word);
                } catch (RuntimeException e) {
                    // not a path
                }
            }
        }
        return name(first);
    }

    private static String name(String word) {
        Path name = Path.of(word).getFileName();
        return name == null ? word : name.toString();
    }
}
