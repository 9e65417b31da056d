package com.zelkorant.plugin.optimization.miga.journal;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.HashMap;
import java.util.Map;

/**
 * Which process runs which run of a journal: one byte of the journal's lock file per run,
 * locked by the process that runs it. The operating system drops the locks of a process that
 * dies, however it dies, so a killed run can be resumed at once while a live one cannot be run
 * twice. One channel per lock file and process, since closing any channel of a file drops all
 * of the process's locks on it.
 */
final class RunLocks {
    private static final class Holder {
        final FileChannel channel;
        final Map<Long, FileLock> locks = new HashMap<>();

        Holder(FileChannel channel) {
            this.channel = channel;
        }
    }

    private static final Map<Path, Holder> HOLDERS = new HashMap<>();

    private RunLocks() {}

    /**
     * The lock file beside a journal, by its directory's real path, so that two names of one
     * journal in this process share one channel. Resolved without opening the file, since even
     * that would drop the process's locks on it when closed.
     */
    static Path lockFile(Path journal) throws IOException {
        Path absolute = journal.toAbsolutePath();
        return absolute.getParent().toRealPath().resolve(absolute.getFileName() + "-lock");
    }

    /** Locks run {@code run} of the journal; false when a process (this one included) holds it. */
    static synchronized boolean acquire(Path journal, long run) throws IOException {
        Path path = lockFile(journal);
        Holder holder = HOLDERS.get(path);
        if (holder == null) {
            holder = new Holder(FileChannel.open(path, StandardOpenOption.CREATE, StandardOpenOption.WRITE));
            HOLDERS.put(path, holder);
        }
        if (holder.locks.containsKey(run)) return false;
        FileLock lock;
        try {
            lock = holder.channel.tryLock(run, 1, false);
        } catch (OverlappingFileLockException held) {
            lock = null;
        }
        if (lock == null) {
            closeIfUnused(path, holder);
            return false;
        }
        holder.locks.put(run, lock);
        return true;
    }

    /**
     * Whether a process (this one included) holds run {@code run} of the journal, found by
     * taking the lock for a moment. A lock file that does not exist holds nothing. In this
     * process the channel of {@link #acquire} is used when there is one, since closing another
     * one would drop its locks.
     */
    static synchronized boolean held(Path journal, long run) throws IOException {
        Path path = lockFile(journal);
        Holder holder = HOLDERS.get(path);
        if (holder != null) return holder.locks.containsKey(run) || !free(holder.channel, run, false);
        if (!Files.exists(path)) return false;
        try (FileChannel channel = FileChannel.open(path, StandardOpenOption.READ)) {
            return !free(channel, run, true);
        }
    }

    private static boolean free(FileChannel channel, long run, boolean shared) throws IOException {
        FileLock lock = channel.tryLock(run, 1, shared);
        if (lock == null) return false;
        lock.release();
        return true;
    }

    /** Unlocks run {@code run} of the journal. */
    static synchronized void release(Path journal, long run) throws IOException {
        Path path = lockFile(journal);
        Holder holder = HOLDERS.get(path);
        if (holder == null) return;
        FileLock lock = holder.locks.remove(run);
        if (lock != null) lock.release();
        closeIfUnused(path, holder);
    }

    private static void closeIfUnused(Path path, Holder holder) throws IOException {
        if (!holder.locks.isEmpty()) return;
        HOLDERS.remove(path);
        holder.channel.close();
    }
}
