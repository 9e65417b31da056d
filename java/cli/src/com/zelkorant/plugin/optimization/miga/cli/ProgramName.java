package com.zelkorant.plugin.optimization.miga.cli;

import java.io.IOException;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * The name the command was started by, which its messages begin with: what the script that
 * started it says ({@code ./run}, the installed {@code ozv-miga}) through the system property
 * {@value #PROPERTY}; {@code java -jar PATH} when it was started that way; else {@code ./run}.
 */
final class ProgramName {
    /** The system property by which a launcher script names the command. */
    static final String PROPERTY = "ozv.miga.program";

    private static final String NAME = find();

    private ProgramName() {}

    /** The command's name for its messages and its help. */
    static String get() {
        return NAME;
    }

    private static String find() {
        String given = System.getProperty(PROPERTY);
        if (given != null && !given.isBlank()) return given;
        // Started with -jar, the JVM's command begins with the jar's path as it was given.
        String command = System.getProperty("sun.java.command", "");
        int end = command.indexOf(' ');
        String first = end < 0 ? command : command.substring(0, end);
        if (first.endsWith(".jar") && isThisJar(first)) return "java -jar " + first;
        return "./run";
    }

    /** Whether the jar the JVM was started with holds this class (and not, say, a test launcher). */
    private static boolean isThisJar(String jar) {
        try {
            Path own = Path.of(ProgramName.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            return Files.isSameFile(own, Path.of(jar));
        } catch (IOException | URISyntaxException | RuntimeException e) {
            return false;
        }
    }
}
