package com.zelkorant.plugin.optimization.miga;

import java.util.concurrent.ConcurrentHashMap;
import java.util.Set;

/**
 * Run in a JVM of its own by {@link LoadingTest}: loads the library from eight threads at once,
 * prints where it came from, then makes one small run.
 */
public final class LoadProbe {
    public static void main(String[] args) throws Exception {
        Set<String> sources = ConcurrentHashMap.newKeySet();
        Thread[] threads = new Thread[8];
        for (int i = 0; i < threads.length; i++) {
            threads[i] = new Thread(() -> sources.add(NativeLibrary.load()));
            threads[i].start();
        }
        for (Thread thread : threads) thread.join();
        if (sources.size() != 1) throw new AssertionError("loaded from several places: " + sources);
        System.out.println("loaded from " + sources.iterator().next());
        Result result = Runs.small(Runs::shiftedSphere).run();
        System.out.println("run " + result.stopReason() + " " + result.generations());
    }
}
