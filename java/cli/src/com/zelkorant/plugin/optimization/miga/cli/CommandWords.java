package com.zelkorant.plugin.optimization.miga.cli;

import java.util.ArrayList;
import java.util.List;

/**
 * Splits the text of --command into the program and its arguments, with the quoting people
 * know from the shell and nothing else: words apart by blanks, '...' taken literally, "..."
 * with backslash escaping only \, " and $, and a backslash outside quotes escaping the next
 * character. No variable, glob, pipe or redirection is interpreted: the program is started
 * directly, so a value of a design can never change what runs.
 */
final class CommandWords {
    private CommandWords() {}

    /** The words of the text; throws IllegalArgumentException for an unterminated quote or no words. */
    static List<String> split(String text) {
        List<String> words = new ArrayList<>();
        StringBuilder word = new StringBuilder();
        boolean inWord = false;
        int i = 0;
        while (i < text.length()) {
            char c = text.charAt(i);
            if (c == '\'') {
                int end = text.indexOf('\'', i + 1);
                if (end < 0) throw new IllegalArgumentException("has a ' without its closing '");
                word.append(text, i + 1, end);
                inWord = true;
                i = end + 1;
            } else if (c == '"') {
                i++;
                while (true) {
                    if (i >= text.length()) throw new IllegalArgumentException("has a \" without its closing \"");
                    char d = text.charAt(i);
                    if (d == '"') break;
                    if (d == '\\' && i + 1 < text.length() && "\\\"$".indexOf(text.charAt(i + 1)) >= 0) {
                        word.append(text.charAt(i + 1));
                        i += 2;
                    } else {
                        word.append(d);
                        i++;
                    }
                }
                inWord = true;
                i++;
            } else if (c == '\\') {
                if (i + 1 >= text.length()) throw new IllegalArgumentException("ends in a lone \\");
                word.append(text.charAt(i + 1));
                inWord = true;
                i += 2;
            } else if (Character.isWhitespace(c)) {
                if (inWord) words.add(word.toString());
                word.setLength(0);
                inWord = false;
                i++;
            } else {
                word.append(c);
                inWord = true;
                i++;
            }
        }
        if (inWord) words.add(word.toString());
        if (words.isEmpty()) throw new IllegalArgumentException("names no program");
        return words;
    }
}
