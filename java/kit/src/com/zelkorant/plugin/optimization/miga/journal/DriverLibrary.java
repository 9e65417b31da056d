package com.zelkorant.plugin.optimization.miga.journal;

import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

/**
 * Where the SQLite driver finds its JNI library. Debian's driver keeps it outside its jar, in
 * the system's JNI directory, which the JVM's default {@code java.library.path} holds. Open MPI's
 * {@code mpirun} starts a JVM with {@code java.library.path} set to MPI's own directory alone,
 * and the driver then finds nothing: so, when the driver was not told where to look
 * ({@code org.sqlite.lib.path}) and {@code java.library.path} holds no such library, it is
 * pointed at the system's JNI directory that holds one.
 */
final class DriverLibrary {
    static final String PATH_PROPERTY = "org.sqlite.lib.path";
    private static final String FILE_NAME = System.mapLibraryName("sqlitejdbc");

    private DriverLibrary() {}

    static synchronized void locate() {
        if (System.getProperty(PATH_PROPERTY) != null) return;
        for (String directory : System.getProperty("java.library.path", "").split(File.pathSeparator)) {
            if (!directory.isEmpty() && Files.isRegularFile(Path.of(directory, FILE_NAME))) return;
        }
        for (Path directory : systemDirectories()) {
            if (Files.isRegularFile(directory.resolve(FILE_NAME))) {
                System.setProperty(PATH_PROPERTY, directory.toString());
                return;
            }
        }
    }

    /** Debian's JNI directories for this JVM's architecture, then the shared one. */
    private static List<Path> systemDirectories() {
        String triplet = switch (System.getProperty("os.arch", "")) {
            case "amd64", "x86_64" -> "x86_64-linux-gnu";
            case "aarch64" -> "aarch64-linux-gnu";
            case "ppc64le" -> "powerpc64le-linux-gnu";
            case "riscv64" -> "riscv64-linux-gnu";
            case "s390x" -> "s390x-linux-gnu";
            default -> null;
        };
        return triplet == null ? List.of(Path.of("/usr/lib/jni"))
                : List.of(Path.of("/usr/lib", triplet, "jni"), Path.of("/usr/lib/jni"));
    }
}
