package com.zelkorant.plugin.optimization.miga;

import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * The stop flag that a run on the library's own stream shares with the library: one 32-bit
 * word in a direct buffer, 0 while the run may go on. The library reads it every few
 * thousand draws and before each evaluation, with no call into the JVM, so a stop is noticed
 * wherever the run is. Raised once, with the first reason; the reason is recorded before the
 * word is set, so whoever sees the run end by the flag finds it.
 */
final class StopFlag {
    private static final VarHandle WORD = MethodHandles.byteBufferViewVarHandle(int[].class, ByteOrder.nativeOrder());

    final ByteBuffer buffer = ByteBuffer.allocateDirect(Integer.BYTES).order(ByteOrder.nativeOrder());
    private volatile StopReason reason;

    synchronized void raise(StopReason why) {
        if (reason != null) return;
        reason = why;
        WORD.setVolatile(buffer, 0, 1);
    }

    /** The reason it was raised with, or null. */
    StopReason reason() {
        return reason;
    }

    boolean isRaised() {
        return (int) WORD.getVolatile(buffer, 0) != 0;
    }
}
