package com.zelkorant.plugin.optimization.miga.cli;

import java.io.IOException;
import java.net.URISyntaxException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;

/**
 * The process handling that every way of running the user's program shares: starting a program
 * through the launcher that ties its life to the JVM's, finding a program that cannot start
 * before anything runs, ending a program with every process it started, and ending all of them
 * when the command exits.
 *
 * <p>Each program starts under {@code ozv-miga-launch} (built with the command line and found
 * beside its jar): in a session of its own, out of the terminal's Ctrl-C, so that it is still
 * there to be ended, with what it started, when the run stops; and killed with its whole
 * process group within a moment of the JVM's death, even by {@code kill -9}.
 */
final class Programs {
    private Programs() {}

    /** The file name of the launcher, beside the command line's jar. */
    static final String LAUNCHER_NAME = "ozv-miga-launch";

    /** The system property that names the launcher elsewhere, for a layout of one's own. */
    static final String LAUNCHER_PROPERTY = "ozv.miga.launcher";

    /** The programs that run now, of every run: ended by {@link #endAll()} as the command exits. */
    private static final Set<Process> RUNNING = ConcurrentHashMap.newKeySet();

    /**
     * The files of the evaluations under way. An evaluation removes its own when it ends, but
     * one still running on a pool thread when the command exits never gets there, so the exit
     * removes what is left.
     */
    private static final Set<Path> SCRATCH = ConcurrentHashMap.newKeySet();

    /**
     * Guards the two sets against the command's exit: once {@link #endAll()} has run, no
     * evaluation still on a pool thread makes a file or starts a program that nobody would end.
     */
    private static final Object EXIT = new Object();
    private static boolean exiting;  // guarded by EXIT

    static {
        Runtime.getRuntime().addShutdownHook(new Thread(Programs::endAll, "ozv-miga-end-programs"));
    }

    /** An evaluation that would begin while the command exits: it gives no value. */
    static final class Ending extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Ending() {
            super("the command is exiting", null, false, false);
        }
    }

    /** The launcher's path, or "" when there is none; null until looked for. */
    private static volatile String launcher;

    /**
     * The launcher's path, or null when this layout has none: beside the command line's jar,
     * or where {@value #LAUNCHER_PROPERTY} says.
     */
    static String launcher() {
        String found = launcher;
        if (found == null) {
            found = findLauncher();
            launcher = found;
            if (found.isEmpty())
                System.err.println(ProgramName.get() + ": " + LAUNCHER_NAME + " is not beside the command line's jar (or -D"
                        + LAUNCHER_PROPERTY + "): the programs it starts may outlive a JVM that is killed");
        }
        return found.isEmpty() ? null : found;
    }

    private static String findLauncher() {
        String property = System.getProperty(LAUNCHER_PROPERTY);
        Path path;
        if (property != null) {
            path = Path.of(property);
        } else {
            try {
                Path jar = Path.of(Programs.class.getProtectionDomain().getCodeSource().getLocation().toURI());
                path = (Files.isDirectory(jar) ? jar : jar.getParent()).resolve(LAUNCHER_NAME);
            } catch (URISyntaxException | RuntimeException e) {
                return "";
            }
        }
        return Files.isExecutable(path) ? path.toString() : "";
    }

    /** The program that starts another in a new session, the fallback without the launcher; null if none. */
    private static final String SETSID = executable("setsid");

    /**
     * The program and its arguments as they are started: under the launcher, tied to this JVM's
     * life; without one, in a session of their own (setsid) at least.
     */
    static List<String> launched(List<String> argv) {
        List<String> command = new ArrayList<>(argv.size() + 2);
        String path = launcher();
        if (path != null) {
            command.add(path);
            command.add(Long.toString(ProcessHandle.current().pid()));
        } else if (SETSID != null) {
            command.add(SETSID);
        }
        command.addAll(argv);
        return command;
    }

    /** Starts the program of the builder (already {@link #launched}) and keeps it to be ended at exit. */
    static Process start(ProcessBuilder builder) throws IOException {
        synchronized (EXIT) {
            if (exiting) throw new Ending();
            Process process = builder.start();
            RUNNING.add(process);
            return process;
        }
    }

    /** Forgets a program that has ended. */
    static void ended(Process process) {
        RUNNING.remove(process);
    }

    /** A file for an evaluation under way, removed at exit if the evaluation does not remove it. */
    static Path scratch(String prefix) throws IOException {
        synchronized (EXIT) {
            if (exiting) throw new Ending();
            Path file = Files.createTempFile(prefix, ".txt");
            SCRATCH.add(file);
            return file;
        }
    }

    /** Removes a file of {@link #scratch}, or a directory of files. */
    static void remove(Path path) {
        if (path == null) return;
        if (Files.isDirectory(path)) {
            try (var files = Files.list(path)) {
                files.forEach(file -> file.toFile().delete());
            } catch (IOException e) {
                // what cannot be listed cannot be removed either
            }
        }
        path.toFile().delete();
        SCRATCH.remove(path);
    }

    /** Keeps a directory of an evaluation to be removed at exit. */
    static Path scratchDirectory(String prefix) throws IOException {
        synchronized (EXIT) {
            if (exiting) throw new Ending();
            // Only this user may read or write it: the designs and values are the user's.
            Path dir = Files.createTempDirectory(prefix);
            SCRATCH.add(dir);
            return dir;
        }
    }

    /**
     * Kills every program that runs now, with what it started, and removes their files. The
     * command calls it only as it exits: no program starts after it.
     */
    static void endAll() {
        synchronized (EXIT) {
            exiting = true;
        }
        for (Process process : RUNNING) {
            process.destroy();
            for (ProcessHandle child : process.descendants().toList()) child.destroyForcibly();
            process.destroyForcibly();
        }
        for (Path file : SCRATCH) remove(file);
    }

    /**
     * Kills the program and every process it started: the launcher kills its whole process
     * group on SIGTERM, and what is left of the tree is killed here.
     */
    static void killTree(Process process) {
        List<ProcessHandle> descendants = process.descendants().toList();
        process.destroy();
        for (ProcessHandle child : descendants) child.destroyForcibly();
        try {
            if (!process.waitFor(1, TimeUnit.SECONDS)) process.destroyForcibly();
            process.waitFor(1, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            process.destroyForcibly();
            Thread.currentThread().interrupt();
        }
        RUNNING.remove(process);
    }

    /** A program's file as the system finds it: a path, or a name looked up in $PATH; null if none. */
    static String executable(String program) {
        if (program.contains("/")) return Files.isExecutable(Path.of(program)) ? program : null;
        for (String dir : searchPath()) {
            Path candidate = Path.of(dir, program);
            if (Files.isExecutable(candidate) && !Files.isDirectory(candidate)) return candidate.toString();
        }
        return null;
    }

    private static List<String> searchPath() {
        String path = System.getenv("PATH");
        List<String> dirs = new ArrayList<>();
        for (String dir : (path == null ? "/usr/bin:/bin" : path).split(":")) if (!dir.isEmpty()) dirs.add(dir);
        return dirs;
    }

    /**
     * Why the program cannot start, or null when it can as far as its files tell: missing, a
     * directory, without execute permission, or a script whose interpreter is missing.
     */
    static String whyNotStartable(String program) {
        Path file;
        if (program.contains("/")) {
            file = Path.of(program);
        } else {
            String found = executable(program);
            if (found == null) {
                for (String dir : searchPath()) {
                    Path candidate = Path.of(dir, program);
                    if (Files.isRegularFile(candidate)) return "not executable (chmod +x?)";
                }
                return "no such executable file in $PATH";
            }
            file = Path.of(found);
        }
        if (!Files.exists(file)) return "no such file";
        if (Files.isDirectory(file)) return "is a directory, not a program";
        if (!Files.isExecutable(file)) return "not executable (chmod +x?)";
        String interpreter = interpreter(file);
        if (interpreter != null && !Files.isExecutable(Path.of(interpreter)))
            return "its interpreter " + interpreter + " (the file's #! line) is missing or not executable";
        return null;
    }

    /** The interpreter that a script's #! line names, or null for a file without one. */
    private static String interpreter(Path file) {
        byte[] head = new byte[256];
        int length;
        try (var in = Files.newInputStream(file)) {
            length = in.readNBytes(head, 0, head.length);
        } catch (IOException e) {
            return null;
        }
        if (length < 3 || head[0] != '#' || head[1] != '!') return null;
        String line = new String(head, 2, length - 2, StandardCharsets.ISO_8859_1).lines().findFirst().orElse("").strip();
        if (line.isEmpty()) return null;
        String first = line.split("\\s+")[0];
        return first.startsWith("/") ? first : null;
    }
}
