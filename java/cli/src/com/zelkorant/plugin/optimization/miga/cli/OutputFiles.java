package com.zelkorant.plugin.optimization.miga.cli;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The files of --csv, --json and --plot: checked before the first evaluation, so that a run
 * never ends in a path it cannot write, over the journal or over another SQLite file, and
 * written one by one, so that one that fails loses no other. "-" stands for standard output
 * (--csv and --json).
 */
final class OutputFiles {
    /** What an output holds, written to its stream. */
    interface Content {
        void writeTo(OutputStream out) throws IOException;
    }

    /** One output: its option, its file (or "-"), and what goes into it. */
    record Output(String option, File file, Content content) {
        boolean toStdout() {
            return isStdout(file);
        }
    }

    private final List<Output> outputs = new ArrayList<>();
    /** Files that others write (the journal), by option: no output may be one of them. */
    private final List<Output> others = new ArrayList<>();

    static boolean isStdout(File file) {
        return file != null && file.getPath().equals("-");
    }

    /** Adds an output if its file was given. */
    OutputFiles add(String option, File file, Content content) {
        if (file != null) outputs.add(new Output(option, file, content));
        return this;
    }

    /**
     * Adds a file that another part of the command writes, such as the journal, if it was given:
     * no output may be that file.
     */
    OutputFiles keptElsewhere(String option, File file) {
        if (file != null) others.add(new Output(option, file, null));
        return this;
    }

    /** Whether an output goes to standard output: then the report for people goes to standard error. */
    boolean usesStdout() {
        return outputs.stream().anyMatch(Output::toStdout);
    }

    /**
     * Why the outputs cannot all be written, as the option, its value and the reason; null when
     * they can. A file that does not exist yet is not created.
     */
    String[] problem() {
        List<String> stdout = new ArrayList<>();
        List<Path> paths = new ArrayList<>();
        List<Output> owners = new ArrayList<>();
        for (Output other : others) {
            paths.add(other.file().toPath().toAbsolutePath().normalize());
            owners.add(other);
        }
        for (Output output : outputs) {
            if (output.toStdout()) {
                stdout.add(output.option());
                if (stdout.size() > 1)
                    return new String[] {output.option(), "-", "is standard output, which " + stdout.get(0) + " writes already"};
                continue;
            }
            Path path = output.file().toPath().toAbsolutePath().normalize();
            int other = paths.indexOf(path);
            if (other >= 0)
                return new String[] {output.option(), output.file().getPath(), "is the file of " + owners.get(other).option() + " too"};
            paths.add(path);
            owners.add(output);
            String why = unwritable(path);
            if (why == null && isSqliteDatabase(path))
                why = "holds an SQLite database, such as a journal of --journal, which it would overwrite";
            if (why != null) return new String[] {output.option(), output.file().getPath(), why};
        }
        return null;
    }

    /** Why the file cannot be written, or null when it can; a file that does not exist yet is not created. */
    static String unwritable(Path path) {
        if (Files.isDirectory(path)) return "is a directory";
        Path dir = path.getParent();
        if (dir == null || !Files.isDirectory(dir))
            return Files.exists(dir) ? "cannot be written: " + dir + " is not a directory"
                    : "cannot be written: the directory " + dir + " does not exist";
        if (Files.exists(path)) return Files.isWritable(path) ? null : "cannot be written: permission denied";
        return Files.isWritable(dir) ? null : "cannot be written: the directory " + dir + " is not writable";
    }

    /** The first bytes of every SQLite database file. */
    private static final byte[] SQLITE_HEADER = "SQLite format 3\0".getBytes(StandardCharsets.US_ASCII);

    /** Whether the file exists and begins as an SQLite database does. */
    private static boolean isSqliteDatabase(Path path) {
        if (!Files.isRegularFile(path)) return false;
        try (InputStream in = Files.newInputStream(path)) {
            return Arrays.equals(in.readNBytes(SQLITE_HEADER.length), SQLITE_HEADER);
        } catch (IOException e) {
            // unreadable: then writing it says why
            return false;
        }
    }

    /**
     * Writes every output, each on its own; returns how many failed, each reported on err with
     * its reason.
     */
    int write(PrintStream out, PrintStream err) {
        int failed = 0;
        for (Output output : outputs) {
            try {
                if (output.toStdout()) {
                    output.content().writeTo(out);
                    out.flush();
                    if (out.checkError()) throw new IOException("standard output is closed");
                } else {
                    try (OutputStream file = Files.newOutputStream(output.file().toPath())) {
                        output.content().writeTo(file);
                    }
                }
            } catch (IOException | RuntimeException e) {
                failed++;
                err.println(ProgramName.get() + ": cannot write " + output.option() + " " + output.file() + ": " + reason(e));
            }
        }
        return failed;
    }

    /** The reason of a failed file operation in words: the JDK's exceptions often give only the path. */
    static String reason(Exception e) {
        if (e instanceof NoSuchFileException) return "no such file or directory";
        if (e instanceof AccessDeniedException) return "permission denied";
        if (e instanceof FileSystemException fs && fs.getReason() != null) return fs.getReason();
        return Main.describe(e);
    }
}
