package com.zelkorant.plugin.optimization.miga;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * Runs a main class of this jar in a child JVM (same java, same library path, -Xcheck:jni and
 * the given options) and returns its standard output lines, after checking that it exited with
 * status 0 and printed no JNI warning. A launcher, when given, is the command that starts the
 * JVM's command line (for example a shell that caps the child's resources and then execs it).
 */
final class ChildJvm {
    private ChildJvm() {
    }

    static List<String> run(Class<?> main, List<String> options, String... args) throws Exception {
        return run(List.of(), Map.of(), main, options, args);
    }

    static List<String> run(List<String> launcher, Map<String, String> environment, Class<?> main,
            List<String> options, String... args) throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        String classPath = new File(main.getProtectionDomain().getCodeSource().getLocation().toURI()).getPath();
        List<String> command = new ArrayList<>(launcher);
        command.addAll(List.of(java, "-Xcheck:jni"));
        command.addAll(options);
        command.addAll(List.of("-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", classPath, main.getName()));
        command.addAll(List.of(args));
        Path stderr = Files.createTempFile("miga-child", ".err");
        try {
            ProcessBuilder builder = new ProcessBuilder(command).redirectError(stderr.toFile());
            builder.environment().putAll(environment);
            Process child = builder.start();
            child.getOutputStream().close();
            String stdout = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            assertTrue(child.waitFor(120, TimeUnit.SECONDS), "child finished");
            String errors = Files.readString(stderr);
            assertEquals(0, child.exitValue(), "child exit status; stdout: " + stdout + "; stderr: " + errors);
            String all = stdout + errors;
            assertTrue(!all.contains("WARNING in native method") && !all.contains("WARNING: JNI")
                    && !all.contains("FATAL ERROR in native method"), "JNI warnings in the child: " + all);
            return List.of(stdout.split("\\R"));
        } finally {
            try {
                Files.deleteIfExists(stderr);
            } catch (IOException ignored) {
                // a leftover temp file is harmless
            }
        }
    }
}
