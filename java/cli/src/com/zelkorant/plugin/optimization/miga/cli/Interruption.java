package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Ctrl-C for the command: the first SIGINT stops the run's {@link StopSignal}, so the command
 * reports what ran, writes its files and exits with {@link OptimizeCommand#CANCELLED_STATUS};
 * a second one ends the JVM at once with that status. SIGTERM does the same, and the command
 * then exits with {@link #TERMINATED_STATUS}. SIGUSR1 does what SIGINT does: it is the signal
 * an MPI launcher forwards to every rank (its own Ctrl-C ends the job instead), so that
 * {@code kill -USR1} of the launcher ends a job under way as Ctrl-C ends a local run. A worker
 * rank ignores every one of them ({@link #ignoreOnWorker()}) and serves until rank 0 is done:
 * rank 0, which gets the same signal, stops the run, and a worker that ended its programs as
 * well would answer designs of a generation still under way with NaN.
 *
 * <p>The handler takes the place of the JVM's own, which would start the JVM's shutdown: a
 * command that finishes during shutdown cannot call {@code System.exit} without blocking, and
 * the image writers cannot register the shutdown hook they need, so a PNG plot would fail. The
 * JDK's signal API is reached by reflection, since javac warns of any direct use of it.
 */
final class Interruption {
    private Interruption() {}

    /** The exit status of a command that SIGTERM cancelled: 128 plus the number of SIGTERM. */
    static final int TERMINATED_STATUS = 143;

    private static volatile boolean terminated;

    /** Whether SIGTERM was the signal that stopped the command. */
    static boolean terminated() {
        return terminated;
    }

    /** The exit status for a command that ended with {@code status}: 143 in place of 130 after SIGTERM. */
    static int status(int status) {
        return status == OptimizeCommand.CANCELLED_STATUS && terminated ? TERMINATED_STATUS : status;
    }

    /** Whether this process is a worker rank, which the signals leave serving. */
    private static volatile boolean worker;

    /** From now on the signals do nothing here: this process evaluates for rank 0, which stops. */
    static void ignoreOnWorker() {
        worker = true;
    }

    /**
     * Installs the handlers of SIGINT, SIGTERM and SIGUSR1, each unless this JVM cannot handle
     * it: for instance SIGINT when the JVM was started with SIGINT ignored, so that Ctrl-C does
     * not reach it anyway.
     */
    static void install(StopSignal stop) {
        install(stop, "INT");
        install(stop, "TERM");
        install(stop, "USR1");
    }

    private static void install(StopSignal stop, String name) {
        try {
            Class<?> signalClass = Class.forName("sun.misc.Signal");
            Class<?> handlerClass = Class.forName("sun.misc.SignalHandler");
            AtomicBoolean stopped = new AtomicBoolean();
            Object handler = Proxy.newProxyInstance(handlerClass.getClassLoader(), new Class<?>[] {handlerClass},
                    (proxy, method, arguments) -> switch (method.getName()) {
                        case "handle" -> {
                            if (worker) yield null;
                            boolean term = name.equals("TERM");
                            if (stopped.getAndSet(true)) {
                                Programs.endAll();
                                Runtime.getRuntime().halt(term ? TERMINATED_STATUS : OptimizeCommand.CANCELLED_STATUS);
                            }
                            if (term && !stop.isStopped()) terminated = true;
                            stop.stop();
                            System.err.println(term ? "SIGTERM: stopping the run under way... (SIGTERM again quits at once)"
                                    : name.equals("USR1") ? "SIGUSR1: stopping after the generation under way... "
                                            + "(SIGUSR1 again quits at once)"
                                    : (System.console() != null ? "\n" : "") + "stopping after the generation under "
                                            + "way... (Ctrl-C again quits at once)");
                            yield null;
                        }
                        case "equals" -> proxy == arguments[0];
                        case "hashCode" -> System.identityHashCode(proxy);
                        default -> "handler of SIG" + name;
                    });
            Object interrupt = signalClass.getConstructor(String.class).newInstance(name);
            Method handle = signalClass.getMethod("handle", signalClass, handlerClass);
            handle.invoke(null, interrupt, handler);
        } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
            // The signal keeps the JVM's own action: it ends the command at once.
        }
    }
}
