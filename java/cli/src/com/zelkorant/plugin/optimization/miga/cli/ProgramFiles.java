package com.zelkorant.plugin.optimization.miga.cli;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HexFormat;
import java.util.List;
import java.util.StringJoiner;

/**
 * The content of the files that the words of --command name, for the journal's key: a changed
 * script, or a changed input file given as an argument, makes another run rather than a replay
 * of the old results. A word counts when, as a path from the current directory, it names an
 * existing regular file; a program found on the PATH, and what no word names, are not seen.
 */
final class ProgramFiles {
    private ProgramFiles() {}

    /**
     * Each file the words name with the SHA-256 of its content, such as
     * {@code sim.py sha256:9f86...}, apart by ", "; empty when they name none.
     *
     * @throws IllegalArgumentException a named file cannot be read
     */
    static String fingerprint(List<String> words) {
        StringJoiner joiner = new StringJoiner(", ");
        for (String word : words) {
            Path file;
            try {
                file = Path.of(word);
            } catch (InvalidPathException e) {
                continue;
            }
            if (word.isEmpty() || !Files.isRegularFile(file)) continue;
            joiner.add(word + " sha256:" + sha256(file));
        }
        return joiner.toString();
    }

    private static String sha256(Path file) {
        try (InputStream in = Files.newInputStream(file)) {
            MessageDigest digest = MessageDigest.getInstance("SHA-256");
            byte[] buffer = new byte[1 << 16];
            for (int n = in.read(buffer); n >= 0; n = in.read(buffer)) digest.update(buffer, 0, n);
            return HexFormat.of().formatHex(digest.digest());
        } catch (IOException e) {
            throw new IllegalArgumentException("cannot read " + file + ", which --command names, to tell a changed "
                    + "file from the journal's: " + OutputFiles.reason(e), e);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("this JVM has no SHA-256", e);
        }
    }
}
