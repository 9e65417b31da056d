package com.zelkorant.plugin.optimization.miga.mpi;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Loads {@code libozv-miga-mpi.so} once: from the file named by the system property
 * {@value #PATH_PROPERTY}, else from {@code java.library.path}, else the copy in this jar,
 * extracted to a private temporary directory. The kit's own library is loaded by the kit.
 */
final class BindingLibrary {
    /** System property holding an explicit path of the binding. */
    static final String PATH_PROPERTY = "ozv.miga.mpi.library";
    private static final String NAME = "ozv-miga-mpi";
    private static boolean loaded;

    private BindingLibrary() {}

    static synchronized void load() {
        if (loaded) return;
        List<String> tried = new ArrayList<>();
        String explicit = System.getProperty(PATH_PROPERTY);
        if (explicit != null && !explicit.isEmpty()) {
            try {
                System.load(Path.of(explicit).toAbsolutePath().toString());
                loaded = true;
                return;
            } catch (UnsatisfiedLinkError | RuntimeException e) {
                tried.add(PATH_PROPERTY + " (" + explicit + "): " + e.getMessage());
            }
        }
        try {
            System.loadLibrary(NAME);
            loaded = true;
            return;
        } catch (UnsatisfiedLinkError | RuntimeException e) {
            tried.add("java.library.path: " + e.getMessage());
        }
        String resource = "/ozv-miga-mpi/native/lib" + NAME + ".so";
        try (InputStream in = BindingLibrary.class.getResourceAsStream(resource)) {
            if (in == null) throw new IOException("not in the jar");
            Path directory = Files.createTempDirectory("ozv-miga-mpi-");
            Path file = directory.resolve("lib" + NAME + ".so");
            try {
                Files.copy(in, file);
                System.load(file.toString());
                loaded = true;
                return;
            } finally {
                Files.deleteIfExists(file);
                Files.deleteIfExists(directory);
            }
        } catch (IOException | UnsatisfiedLinkError | RuntimeException e) {
            tried.add("jar resource " + resource + ": " + e.getMessage());
        }
        throw new UnsatisfiedLinkError("lib" + NAME + ".so could not be loaded; tried: " + String.join("; ", tried));
    }
}
