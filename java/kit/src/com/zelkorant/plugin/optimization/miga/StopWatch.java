package com.zelkorant.plugin.optimization.miga;

import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.LockSupport;

/**
 * Raises the stop flags of the runs on the library's own stream when their stop signal is
 * stopped, their thread is interrupted or their time budget is spent: one daemon thread for
 * the whole JVM, which looks at every running run every {@value #PERIOD_MILLIS} ms and sleeps
 * while none runs. Nothing of a run's thread goes into it: the library reads the flag without
 * a call.
 */
final class StopWatch {
    static final long PERIOD_MILLIS = 2;

    /** A run as the watch sees it. */
    interface Watched {
        /** Why the run should stop now, or null; called on the watch's thread. */
        StopReason dueStop();

        StopFlag flag();
    }

    private static final Set<Watched> RUNS = ConcurrentHashMap.newKeySet();
    private static Thread thread;

    private StopWatch() {
    }

    static void watch(Watched run) {
        RUNS.add(run);
        wake();
    }

    static void release(Watched run) {
        RUNS.remove(run);
    }

    private static synchronized void wake() {
        if (thread == null) {
            // A class of its own rather than a method reference: the first lambda of a JVM costs
            // milliseconds of bootstrap, which a short run's process would pay.
            thread = new Thread("ozv-miga-stop-watch") {
                @Override
                public void run() {
                    loop();
                }
            };
            thread.setDaemon(true);
            thread.start();
        } else {
            LockSupport.unpark(thread);
        }
    }

    private static void loop() {
        while (true) {
            if (RUNS.isEmpty()) {
                LockSupport.park(StopWatch.class);
                continue;
            }
            for (Watched run : RUNS) {
                StopReason reason = run.dueStop();
                if (reason != null) run.flag().raise(reason);
            }
            LockSupport.parkNanos(TimeUnit.MILLISECONDS.toNanos(PERIOD_MILLIS));
        }
    }
}
