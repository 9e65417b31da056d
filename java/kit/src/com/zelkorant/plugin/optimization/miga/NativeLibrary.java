package com.zelkorant.plugin.optimization.miga;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.EnumSet;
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
     * Loads the library unless this class loader has loaded it already. Thread-safe. When the
     * file named by {@value #PATH_PROPERTY} does not load but another place does, one warning
     * through {@link System.Logger} says why and where the library came from instead.
     *
     * @return where the library came from, as {@link #loadedFrom()} tells it
     * @throws UnsatisfiedLinkError if no place loads; the message lists every place tried and
     *                              why each failed
     */
    public static synchronized String load() {
        if (loadedFrom != null) return loadedFrom;
        List<String> tried = new ArrayList<>();
        String explicit = System.getProperty(PATH_PROPERTY);
        if (explicit == null || explicit.isEmpty()) {
            tried.add("system property " + PATH_PROPERTY + ": not set");
            return loadedFrom = loadFallingBack(tried);
        }
        try {
            System.load(Path.of(explicit).toAbsolutePath().toString());
            return loadedFrom = "system property " + PATH_PROPERTY + " (" + explicit + ")";
        } catch (UnsatisfiedLinkError | RuntimeException e) {
            tried.add("system property " + PATH_PROPERTY + " (" + explicit + "): " + e.getMessage());
        }
        loadedFrom = loadFallingBack(tried);
        // Asked for one file and given another: the user should hear of it, once.
        System.getLogger(NativeLibrary.class.getName()).log(System.Logger.Level.WARNING,
                "lib" + NAME + ".so was not loaded from " + tried.get(0) + "; loaded from " + loadedFrom
                        + " instead");
        return loadedFrom;
    }

    /** The places after the explicit path, in order; throws when none loads. */
    private static String loadFallingBack(List<String> tried) {
        try {
            System.loadLibrary(NAME);
            return "java.library.path (" + System.getProperty("java.library.path") + ")";
        } catch (UnsatisfiedLinkError | RuntimeException e) {
            tried.add("java.library.path (" + System.getProperty("java.library.path") + "): " + e.getMessage());
        }
        String resource = resourceName();
        try {
            return loadFromJar(resource);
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
        String os = lettersAndDigits(osName.toLowerCase(Locale.ROOT), "");
        if (os.startsWith("linux")) os = "linux";
        String arch = osArch.toLowerCase(Locale.ROOT);
        arch = switch (arch) {
            case "x86_64", "amd64" -> "amd64";
            case "arm64", "aarch64" -> "aarch64";
            default -> lettersAndDigits(arch, "_");
        };
        return os + "-" + arch;
    }

    /**
     * {@code name} with only a-z, 0-9 and the characters of {@code alsoKept}; a loop rather than
     * a regular expression, whose start-up would cost every process that loads from the jar.
     */
    private static String lettersAndDigits(String name, String alsoKept) {
        StringBuilder kept = new StringBuilder(name.length());
        for (int i = 0; i < name.length(); i++) {
            char c = name.charAt(i);
            if (c >= 'a' && c <= 'z' || c >= '0' && c <= '9' || alsoKept.indexOf(c) >= 0) kept.append(c);
        }
        return kept.toString();
    }

    private static String loadFromJar(String resource) throws IOException {
        try (InputStream in = NativeLibrary.class.getResourceAsStream(resource)) {
            if (in == null) throw new IOException("not found on the class path");
            // Created owner-only; removed as soon as the library is mapped into the process.
            Path directory;
            try {
                Path parent = Path.of(System.getProperty("java.io.tmpdir"));
                directory = privateDirectory(parent, new SplitMix64(System.nanoTime() ^ System.identityHashCode(parent)));
            } catch (IOException | RuntimeException e) {
                throw new IOException("cannot create a temporary directory in java.io.tmpdir ("
                        + System.getProperty("java.io.tmpdir") + "): " + reason(e), e);
            }
            Path file = directory.resolve("lib" + NAME + ".so");
            try {
                try {
                    // The directory is new and this user's alone; a plain stream spares the
                    // start-up of the channels behind Files.copy (about 3 ms of a process).
                    try (OutputStream out = new FileOutputStream(file.toFile())) {
                        in.transferTo(out);
                    }
                } catch (IOException e) {
                    throw new IOException("cannot write the extracted library " + file + ": " + reason(e), e);
                }
                System.load(file.toString());
            } finally {
                removeQuietly(file);
                removeQuietly(directory);
            }
            return "jar resource " + resource + " (extracted to " + file + ")";
        }
    }

    /** Names of {@link #privateDirectory} tried before it leaves the choice to the JDK. */
    static final int NAMES_TRIED = 8;

    /**
     * A new directory in {@code parent} that only this user may enter, made by one {@code mkdir}
     * with mode 0700. That call fails on any name that exists already, a link included, so the
     * directory is this process's own even if another user guessed its name; another name is
     * then tried, and after {@value #NAMES_TRIED} taken names {@link Files#createTempDirectory}
     * picks one. The names come from {@code names} (seeded from the clock) rather than from
     * {@link Files#createTempDirectory}'s {@code SecureRandom}, whose start-up costs a whole
     * process 20 to 40 ms: an unpredictable name adds nothing to the exclusive, owner-only
     * creation.
     */
    static Path privateDirectory(Path parent, SplitMix64 names) throws IOException {
        FileAttribute<?> ownerOnly = PosixFilePermissions.asFileAttribute(EnumSet.of(PosixFilePermission.OWNER_READ,
                PosixFilePermission.OWNER_WRITE, PosixFilePermission.OWNER_EXECUTE));
        for (int attempt = 1; attempt <= NAMES_TRIED; attempt++) {
            try {
                return Files.createDirectory(parent.resolve(directoryName(names.next())), ownerOnly);
            } catch (FileAlreadyExistsException taken) {
                // someone else's: try the next name
            } catch (UnsupportedOperationException notPosix) {
                break; // the JDK knows this file system's own way to make a private directory
            }
        }
        return Files.createTempDirectory(parent, "ozv-miga-");
    }

    /** The name {@link #privateDirectory} gives a directory for one number of its stream. */
    static String directoryName(long number) {
        return "ozv-miga-" + Long.toUnsignedString(number, 36);
    }

    /**
     * What failed, not only where: a file system exception's message is often just its path,
     * so its kind goes first (access denied, no such file, read-only file system).
     */
    private static String reason(Exception e) {
        String kind;
        if (e instanceof java.nio.file.AccessDeniedException) kind = "access denied";
        else if (e instanceof java.nio.file.NoSuchFileException) kind = "no such file or directory";
        else if (e instanceof java.nio.file.FileSystemException other && other.getReason() != null) kind = other.getReason();
        else kind = e.getClass().getSimpleName();
        return kind + " (" + e.getMessage() + ")";
    }

    private static void removeQuietly(Path path) {
        try {
            Files.deleteIfExists(path);
        } catch (IOException e) {
            path.toFile().deleteOnExit();
        }
    }
}
