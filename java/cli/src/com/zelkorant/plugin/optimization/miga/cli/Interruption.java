package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;
import java.util.concurrent.atomic.AtomicBoolean;

/**
 * Ctrl-C for the command: the first SIGINT stops the run's {@link StopSignal}, so the command
 * reports what ran, writes its files and exits with {@link OptimizeCommand#CANCELLED_STATUS};
 * a second one ends the JVM at once with that status.
 *
 * <p>The handler takes the place of the JVM's own, which would start the JVM's shutdown: a
 * command that finishes during shutdown cannot call {@code System.exit} without blocking, and
 * the image writers cannot register the shutdown hook they need, so a PNG plot would fail. The
 * JDK's signal API is reached by reflection, since javac warns of any direct use of it.
 */
final class Interruption {
    private Interruption() {}

    /**
     * Installs the handler, unless this JVM cannot handle SIGINT: for instance when it was
     * started with SIGINT ignored, so that Ctrl-C does not reach it anyway.
     */
    static void install(StopSignal stop) {
        try {
            Class<?> signalClass = Class.forName("sun.misc.Signal");
            Class<?> handlerClass = Class.forName("sun.misc.SignalHandler");
            AtomicBoolean stopped = new AtomicBoolean();
            Object handler = Proxy.newProxyInstance(handlerClass.getClassLoader(), new Class<?>[] {handlerClass},
                    (proxy, method, arguments) -> switch (method.getName()) {
                        case "handle" -> {
                            if (stopped.getAndSet(true)) {
                                CommandObjective.endAll();
                                Runtime.getRuntime().halt(OptimizeCommand.CANCELLED_STATUS);
                            }
                            stop.stop();
                            System.err.println((System.console() != null ? "\n" : "") + "stopping after the "
                                    + "generation under way... (Ctrl-C again quits at once)");
                            yield null;
                        }
                        case "equals" -> proxy == arguments[0];
                        case "hashCode" -> System.identityHashCode(proxy);
                        default -> "Ctrl-C handler";
                    });
            Object interrupt = signalClass.getConstructor(String.class).newInstance("INT");
            Method handle = signalClass.getMethod("handle", signalClass, handlerClass);
            handle.invoke(null, interrupt, handler);
        } catch (ReflectiveOperationException | RuntimeException | LinkageError e) {
            // Ctrl-C keeps the JVM's own action: it ends the command at once.
        }
    }
}
