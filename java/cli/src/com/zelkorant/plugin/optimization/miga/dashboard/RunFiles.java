package com.zelkorant.plugin.optimization.miga.dashboard;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HexFormat;

/**
 * The small files beside a journal through which the dashboard and the processes that run its
 * runs meet: a stop request per run, and the log of how runs ended. A run is named in them by
 * a digest of its key, which both sides know without asking the journal.
 */
final class RunFiles {
    private RunFiles() {}

    /** A run's name in the files: the first 16 hexadecimal digits of the SHA-256 of its key. */
    static String runName(String keyText) {
        try {
            byte[] digest = MessageDigest.getInstance("SHA-256").digest(keyText.getBytes(StandardCharsets.UTF_8));
            return HexFormat.of().formatHex(digest, 0, 8);
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("this JVM has no SHA-256", e);
        }
    }

    /** The file whose existence asks the run of key {@code keyText} to stop: FILE-stop-NAME. */
    static Path stopRequest(Path journal, String keyText) {
        return sibling(journal, "-stop-" + runName(keyText));
    }

    /** The log of how the journal's runs ended: FILE-ends. */
    static Path endLog(Path journal) {
        return sibling(journal, "-ends");
    }

    /** A file beside the journal, in its directory's real path, as its lock file is. */
    private static Path sibling(Path journal, String suffix) {
        Path absolute = journal.toAbsolutePath();
        Path directory = absolute.getParent();
        try {
            directory = directory.toRealPath();
        } catch (IOException e) {
            // The directory is gone: the name as given, which fails where it is used.
        }
        return directory.resolve(absolute.getFileName() + suffix);
    }
}
