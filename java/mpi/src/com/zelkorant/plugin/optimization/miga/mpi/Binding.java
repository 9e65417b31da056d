package com.zelkorant.plugin.optimization.miga.mpi;

/**
 * The native methods of {@code libozv-miga-mpi.so}, one per MPI call the module makes. Every
 * failure throws {@link MpiException}. Not thread-safe: {@link MpiCluster} makes every call on
 * one thread at a time.
 */
final class Binding {
    /** MPI_THREAD_SERIALIZED: calls from any thread, one at a time. */
    static final int THREAD_SERIALIZED = 2;

    private Binding() {}

    /** MPI_Init_thread; returns the thread level provided. */
    static native int initialize();

    static native int rank();

    static native int size();

    static native String processorName();

    /** MPI_Isend of a copy of the first count values; returns the handle for {@link #complete}. */
    static native long postDoubles(double[] data, int count, int destination, int tag);

    static native long postBytes(byte[] data, int destination, int tag);

    /** MPI_Test of a posted send; a completed handle is freed. */
    static native boolean complete(long handle);

    /** MPI_Iprobe of any source and tag: on a message fills {source, tag, bytes} and returns true. */
    static native boolean probe(int[] envelope);

    static native void receiveDoubles(double[] data, int count, int source, int tag);

    static native void receiveBytes(byte[] data, int source, int tag);

    static native void abort(int status);

    /** MPI_Finalize. */
    static native void finish();
}
