package com.zelkorant.plugin.optimization.miga.mpi;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;

/**
 * The messages between rank 0 and the workers, by tag. Doubles travel as MPI doubles, so a
 * design's values and an objective's value arrive bit for bit; counts and indexes fit a double
 * exactly.
 */
final class Messages {
    /** Worker to 0, once after joining: the worker's host name as UTF-8. */
    static final int HELLO = 1;
    /** 0 to worker: {batch, objective, design, generation, value of each variable...}. */
    static final int TASK = 2;
    /** Worker to 0: {batch, design, value}. */
    static final int RESULT = 3;
    /** Worker to 0: the objective threw; see {@link #failure} and {@link Failure#read}. */
    static final int FAILURE = 4;
    /** 0 to worker: {exit status}; the worker drops the tasks it holds and leaves. */
    static final int STOP = 5;
    /** Worker to 0, the last message: {designs evaluated}. */
    static final int DONE = 6;

    static final int TASK_HEADER = 4;
    /** Longest text that travels in a failure, in characters: writeUTF's 65,535 bytes hold it. */
    private static final int TEXT_LIMIT = 20_000;

    private Messages() {}

    /** What a worker's failure message holds. */
    record Failure(long batch, int design, String host, String className, String message, String stackTrace) {
        static Failure read(byte[] bytes) {
            try (DataInputStream in = new DataInputStream(new ByteArrayInputStream(bytes))) {
                long batch = in.readLong();
                int design = in.readInt();
                String host = in.readUTF();
                String className = in.readUTF();
                String message = in.readBoolean() ? in.readUTF() : null;
                return new Failure(batch, design, host, className, message, in.readUTF());
            } catch (IOException e) {
                throw new MpiException("a worker's failure message could not be read", e);
            }
        }
    }

    static byte[] failure(long batch, int design, String host, Throwable thrown) {
        java.io.StringWriter trace = new java.io.StringWriter();
        thrown.printStackTrace(new java.io.PrintWriter(trace));
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (DataOutputStream out = new DataOutputStream(bytes)) {
            out.writeLong(batch);
            out.writeInt(design);
            out.writeUTF(clip(host));
            out.writeUTF(clip(thrown.getClass().getName()));
            out.writeBoolean(thrown.getMessage() != null);
            if (thrown.getMessage() != null) out.writeUTF(clip(thrown.getMessage()));
            out.writeUTF(clip(trace.toString()));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return bytes.toByteArray();
    }

    private static String clip(String text) {
        return text.length() <= TEXT_LIMIT ? text : text.substring(0, TEXT_LIMIT) + "...";
    }
}
