package com.zelkorant.plugin.optimization.miga.cli;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/** The command line as its own JVM, started the way ./run starts it. */
final class Processes {
    private Processes() {}

    /** A process builder for the command line with these arguments. */
    static ProcessBuilder cli(String... args) throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        String jar = Path.of(OptimizeCommand.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
        // A shell without job control starts background commands with SIGINT ignored, and a
        // child inherits that; env gives the command SIGINT's default action back.
        List<String> command = new ArrayList<>(List.of("env", "--default-signal=INT", java, "-Djava.awt.headless=true",
                "-Djava.library.path=" + System.getProperty("java.library.path"), "-jar", jar));
        command.addAll(List.of(args));
        return new ProcessBuilder(command);
    }

    /** The command line as the leader of a session and process group of its own, whose id is its pid. */
    static ProcessBuilder inSession(String... args) throws Exception {
        ProcessBuilder builder = cli(args);
        builder.command().add(0, "setsid");
        return builder;
    }

    /** Whether the process of this id still runs a few seconds after it was killed: a kill takes a moment. */
    static boolean stillRuns(String pid) throws InterruptedException {
        long id = Long.parseLong(pid.trim());
        for (int i = 0; i < 250 && alive(id); i++) Thread.sleep(20);
        return alive(id);
    }

    /**
     * Whether the process of this id still runs. A zombie does not count: a killed child whose
     * parent is gone waits for an init process to reap it, and a container may have none.
     */
    static boolean alive(long pid) {
        try {
            String stat = Files.readString(Path.of("/proc", Long.toString(pid), "stat"));
            return stat.charAt(stat.lastIndexOf(')') + 2) != 'Z';
        } catch (IOException e) {
            return false;
        }
    }
}
