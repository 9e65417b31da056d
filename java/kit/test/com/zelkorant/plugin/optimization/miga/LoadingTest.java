package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.jar.JarOutputStream;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Loading the shared library, each case in a JVM of its own (a JVM loads it once per class loader). */
class LoadingTest {
    @TempDir
    static Path temp;

    private static Path codeOf(Class<?> type) throws URISyntaxException {
        return Path.of(type.getProtectionDomain().getCodeSource().getLocation().toURI());
    }

    private static Path kitJar() throws URISyntaxException {
        return codeOf(Optimizer.class);
    }

    private static Path libraryFile() {
        for (String directory : System.getProperty("java.library.path").split(java.io.File.pathSeparator)) {
            Path candidate = Path.of(directory, "libozv-miga.so");
            if (Files.isRegularFile(candidate)) return candidate;
        }
        throw new AssertionError("the test JVM has no libozv-miga.so on java.library.path");
    }

    /** Runs LoadProbe in a fresh JVM; returns its exit status and output. */
    private static String[] probe(Path jar, String libraryPath, String explicitPath, String... options)
            throws Exception {
        List<String> command = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xcheck:jni", "-Djava.library.path=" + libraryPath));
        command.addAll(List.of(options));
        if (explicitPath != null) command.add("-D" + NativeLibrary.PATH_PROPERTY + "=" + explicitPath);
        command.addAll(List.of("-cp", jar + java.io.File.pathSeparator + codeOf(LoadingTest.class),
                LoadProbe.class.getName()));
        Process process = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output;
        try (InputStream in = process.getInputStream()) {
            output = new String(in.readAllBytes(), StandardCharsets.UTF_8);
        }
        int status = process.waitFor();
        assertFalse(output.contains("WARNING in native method") || output.contains("WARNING: JNI"), output);
        return new String[] {Integer.toString(status), output};
    }

    /** A copy of the kit's jar without the shared library inside. */
    private static Path jarWithoutLibrary() throws Exception {
        Path stripped = temp.resolve("ozv-miga-classes-only.jar");
        if (Files.exists(stripped)) return stripped;
        try (JarFile source = new JarFile(kitJar().toFile());
                JarOutputStream out = new JarOutputStream(Files.newOutputStream(stripped))) {
            for (Enumeration<JarEntry> entries = source.entries(); entries.hasMoreElements();) {
                JarEntry entry = entries.nextElement();
                if (entry.getName().startsWith("ozv-miga/")) continue;
                out.putNextEntry(new JarEntry(entry.getName()));
                try (InputStream in = source.getInputStream(entry)) {
                    in.transferTo(out);
                }
                out.closeEntry();
            }
        }
        return stripped;
    }

    private static String emptyDirectory() throws IOException {
        Path empty = temp.resolve("empty");
        Files.createDirectories(empty);
        return empty.toString();
    }

    @Test
    void theJarAloneLoadsItsOwnCopyOfTheLibrary() throws Exception {
        String[] result = probe(kitJar(), emptyDirectory(), null);
        assertEquals("0", result[0], result[1]);
        assertTrue(result[1].contains("loaded from jar resource " + NativeLibrary.resourceName() + " (extracted to "),
                result[1]);
        assertTrue(result[1].contains("run COMPLETED 15"), result[1]);
        // The extracted copy is removed once it is loaded.
        String extracted = result[1].replaceAll("(?s).*extracted to (\\S+)\\).*", "$1");
        assertFalse(Files.exists(Path.of(extracted)), extracted);
    }

    @Test
    void anExplicitPathComesFirstThenJavaLibraryPath() throws Exception {
        Path library = libraryFile();
        String[] explicit = probe(kitJar(), library.getParent().toString(), library.toString());
        assertEquals("0", explicit[0], explicit[1]);
        assertTrue(explicit[1].contains("loaded from system property ozv.miga.library (" + library + ")"), explicit[1]);
        String[] path = probe(kitJar(), library.getParent().toString(), null);
        assertEquals("0", path[0], path[1]);
        assertTrue(path[1].contains("loaded from java.library.path"), path[1]);
    }

    @Test
    void aWrongExplicitPathFallsBackToTheJarsCopy() throws Exception {
        Path wrong = temp.resolve("missing/libozv-miga.so");
        String[] result = probe(kitJar(), emptyDirectory(), wrong.toString());
        assertEquals("0", result[0], result[1]);
        assertTrue(result[1].contains("loaded from jar resource"), result[1]);
        // Said once, through System.Logger, with the reason and where the library came from instead.
        List<String> warnings = result[1].lines().filter(line -> line.startsWith("WARNING: ")).toList();
        assertEquals(1, warnings.size(), result[1]);
        assertTrue(warnings.get(0).startsWith("WARNING: libozv-miga.so was not loaded from system property ozv.miga.library ("
                + wrong + "): "), warnings.get(0));
        assertTrue(warnings.get(0).contains("; loaded from jar resource " + NativeLibrary.resourceName()), warnings.get(0));
        // Without the property, or with a right one, there is nothing to warn of.
        assertFalse(probe(kitJar(), emptyDirectory(), null)[1].contains("WARNING: "));
    }

    @Test
    void aTemporaryDirectoryThatCannotBeMadeIsNamedWithWhatFailed() throws Exception {
        // A file where the directory should be: refused even to root, which may write anywhere.
        Path notADirectory = Files.writeString(temp.resolve("tmp-is-a-file"), "");
        String[] result = probe(kitJar(), emptyDirectory(), null, "-Djava.io.tmpdir=" + notADirectory);
        assertTrue(!result[0].equals("0"), result[1]);
        assertTrue(result[1].contains("3. jar resource " + NativeLibrary.resourceName()
                + ": cannot create a temporary directory in java.io.tmpdir (" + notADirectory + "): Not a directory ("),
                result[1]);
    }

    @Test
    void theExtractionDirectoryIsAlwaysANewOwnerOnlyOneWhateverNamesAreTaken() throws Exception {
        Path parent = Files.createDirectories(temp.resolve("names"));
        Path elsewhere = Files.createDirectories(temp.resolve("someone-elses"));
        // The first name is a link to another user's directory, the second a directory: both passed over.
        SplitMix64 names = new SplitMix64(42);
        Files.createSymbolicLink(parent.resolve(NativeLibrary.directoryName(names.next())), elsewhere);
        Files.createDirectory(parent.resolve(NativeLibrary.directoryName(names.next())));
        Path made = NativeLibrary.privateDirectory(parent, new SplitMix64(42));
        assertEquals(parent.resolve(NativeLibrary.directoryName(names.next())), made);
        assertOwnerOnlyAndEmpty(made);
        // Every name it would try is taken: the JDK picks one, again new and owner-only.
        Set<Path> taken = new HashSet<>();
        SplitMix64 more = new SplitMix64(7);
        for (int i = 0; i < NativeLibrary.NAMES_TRIED; i++)
            taken.add(Files.createDirectory(parent.resolve(NativeLibrary.directoryName(more.next()))));
        Path chosen = NativeLibrary.privateDirectory(parent, new SplitMix64(7));
        assertEquals(parent, chosen.getParent());
        assertFalse(taken.contains(chosen), chosen.toString());
        assertOwnerOnlyAndEmpty(chosen);
    }

    private static void assertOwnerOnlyAndEmpty(Path directory) throws IOException {
        assertTrue(Files.isDirectory(directory, LinkOption.NOFOLLOW_LINKS), directory.toString());
        assertEquals("rwx------",
                PosixFilePermissions.toString(Files.getPosixFilePermissions(directory, LinkOption.NOFOLLOW_LINKS)));
        try (Stream<Path> entries = Files.list(directory)) {
            assertEquals(0, entries.count(), directory.toString());
        }
    }

    @Test
    void whenEveryPlaceFailsTheErrorListsThemAll() throws Exception {
        Path wrong = temp.resolve("missing/libozv-miga.so");
        String empty = emptyDirectory();
        String[] result = probe(jarWithoutLibrary(), empty, wrong.toString());
        assertTrue(!result[0].equals("0"), result[1]);
        String output = result[1];
        assertTrue(output.contains("UnsatisfiedLinkError: libozv-miga.so could not be loaded; tried, in order:"), output);
        assertTrue(output.contains("1. system property ozv.miga.library (" + wrong + "): "), output);
        assertTrue(output.contains("2. java.library.path (" + empty + "): "), output);
        assertTrue(output.contains("3. jar resource " + NativeLibrary.resourceName() + ": not found on the class path"),
                output);
    }

    @ParameterizedTest
    @CsvSource({
        "Linux, amd64, linux-amd64",
        "Linux, x86_64, linux-amd64",
        "Linux, aarch64, linux-aarch64",
        "Linux, arm64, linux-aarch64",
        "Linux, arm, linux-arm",
        "Linux, ppc64le, linux-ppc64le",
        "Linux, Some-Arch_1, linux-somearch_1",
        "Mac OS X, aarch64, macosx-aarch64",
    })
    void eachArchitecturePicksTheCopyBuiltForIt(String osName, String osArch, String platform) {
        assertEquals(platform, NativeLibrary.platform(osName, osArch));
    }

    @Test
    void anArmJvmLooksForTheArmCopyAndNeverLoadsTheX86Copy() throws Exception {
        // os.arch as an ARM JVM reports it, on this machine: the jar's x86-64 copy would load
        // here, so a run that fails shows that the loader took the ARM resource alone.
        String resource = "/ozv-miga/native/linux-aarch64/libozv-miga.so";
        String[] result = probe(kitJar(), emptyDirectory(), null, "-Dos.arch=aarch64");
        String output = result[1];
        assertTrue(!result[0].equals("0"), output);
        assertFalse(output.lines().anyMatch(line -> line.startsWith("loaded from ") || line.startsWith("run ")), output);
        assertTrue(output.contains("3. jar resource " + resource + ": "), output);
        boolean carried = NativeLibrary.class.getResource(resource) != null;
        assertEquals(!carried, output.contains(resource + ": not found on the class path"), output);
    }
}
