package com.zelkorant.plugin.optimization.miga;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * Loads {@code libozv-miga.so} once per class loader, trying in this order:
 * <ol>
 * <li>the file named by the system property {@value #PATH_PROPERTY}, when it is set;</li>
 * <li>{@code java.library.path}, as {@link System#loadLibrary} searches it;</li>
 * <li>the copy inside the kit's jar for this platform ({@link #resourceName()}), extracted to
 * a private temporary directory that is removed again once the library is loaded.</li>
 * </ol>
 * The first that loads wins. When all fail, the {@link UnsatisfiedLinkError} names every place
 * tried and why each failed. {@link Optimizer#run()} calls {@link #load()} itself.
 */
public final class NativeLibrary {
    /** System property holding an explicit path of the shared library. */
    public static final String PATH_PROPERTY = "ozv.miga.library";
    private static final String NAME = "ozv-miga";

    private static String loadedFrom;

    private NativeLibrary() {
    }

    /**
     * Loads the library unless this class loader has loaded it already; returns where it came
     * from. Thread-safe.
     *
     * @return where the library was loaded from, as {@link #loadedFrom()} tells it
     * @throws UnsatisfiedLinkError if every place fails, naming each place and why
     */
    public static synchronized String load() {
        if (loadedFrom != null) return loadedFrom;
        List<String> tried = new ArrayList<>();
        String explicit = System.getProperty(PATH_PROPERTY);
        if (explicit == null || explicit.isEmpty()) {
            tried.add("system property " + PATH_PROPERTY + ": not set");
        } else {
            try {
                System.load(Path.of(explicit).toAbsolutePath().toString());
                return loadedFrom = "system property " + PATH_PROPERTY + " (" + explicit + ")";
            } catch (UnsatisfiedLinkError | RuntimeException e) {
                tried.add("system property " + PATH_PROPERTY + " (" + explicit + "): " + e.getMessage());
            }
        }
        try {
            System.loadLibrary(NAME);
            return loadedFrom = "java.library.path (" + System.getProperty("java.library.path") + ")";
        } catch (UnsatisfiedLinkError | RuntimeException e) {
            tried.add("java.library.path (" + System.getProperty("java.library.path") + "): " + e.getMessage());
        }
        String resource = resourceName();
        try {
            return loadedFrom = loadFromJar(resource);
        } catch (IOException | UnsatisfiedLinkError | RuntimeException e) {
            tried.add("jar resource " + resource + ": " + e.getMessage());
        }
        StringBuilder message = new StringBuilder("lib" + NAME + ".so could not be loaded; tried, in order:");
        for (int i = 0; i < tried.size(); i++) message.append("\n  ").append(i + 1).append(". ").append(tried.get(i));
        throw new UnsatisfiedLinkError(message.toString());
    }

    /**
     * Where this class loader loaded the library from.
     *
     * @return the place and the file, or null if the library is not loaded yet
     */
    public static synchronized String loadedFrom() {
        return loadedFrom;
    }

    /**
     * The jar's resource holding the library for the running platform.
     *
     * @return the resource's absolute name, e.g. {@code /ozv-miga/native/linux-amd64/libozv-miga.so}
     */
    public static String resourceName() {
        return "/ozv-miga/native/" + platform() + "/lib" + NAME + ".so";
    }

    /** The running platform as the build names it: operating system and architecture, e.g. linux-amd64. */
    static String platform() {
        return platform(System.getProperty("os.name", "unknown"), System.getProperty("os.arch", "unknown"));
    }

    /**
     * The platform of {@code os.name} and {@code os.arch}: each architecture has its own name,
     * so that a machine only ever picks the copy built for its own instruction set (an ARM
     * machine never the x86-64 one).
     */
    static String platform(String osName, String osArch) {
        String os = osName.toLowerCase(Locale.ROOT).replaceAll("[^a-z0-9]", "");
        if (os.startsWith("linux")) os = "linux";
        String arch = osArch.toLowerCase(Locale.ROOT);
        arch = switch (arch) {
            case "x86_64", "amd64" -> "amd64";
            case "arm64", "aarch64" -> "aarch64";
            default -> arch.replaceAll("[^a-z0-9_]", "");
        };
        return os + "-" + arch;
    }

    private static String loadFromJar(String resource) throws IOException {
        try (InputStream in = NativeLibrary.class.getResourceAsStream(resource)) {
            if (in == null) throw new IOException("not found on the class path");
            // Created owner-only; removed as soon as the library is mapped into the process.
            Path directory = Files.createTempDirectory("ozv-miga-");
            Path file = directory.resolve("lib" + NAME + ".so");
            try {
                Files.copy(in, file, StandardCopyOption.REPLACE_EXISTING);
                System.load(file.toString());
            } finally {
                removeQuietly(file);
                removeQuietly(directory);
            }
            return "jar resource " + resource + " (extracted to " + file + ")";
        }
    }

    private static void removeQuietly(Path path) {
        try {
            Files.deleteIfExists(path);
        } catch (IOException e) {
            path.toFile().deleteOnExit();
        }
    }
}
