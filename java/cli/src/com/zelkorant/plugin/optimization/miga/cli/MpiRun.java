package com.zelkorant.plugin.optimization.miga.cli;

import com.zelkorant.plugin.optimization.miga.BatchObjective;
import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.GenerationListener;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;

/**
 * --mpi: the command on every rank of an MPI job. Each rank builds the objectives of every
 * variant from the same options, as a local run would; rank 0 then runs and reports as usual,
 * its designs evaluated on the other ranks, and ends with one line of how many designs each
 * worker evaluated, while the other ranks serve until rank 0 is done.
 *
 * <p>The MPI module is optional (it is built only where an MPI is installed), so the command
 * line reaches it by reflection, through the few public methods of its {@code MpiCluster}.
 */
final class MpiRun {
    private static final String CLUSTER = "com.zelkorant.plugin.optimization.miga.mpi.MpiCluster";

    private final Object cluster;
    private final Class<?> type;

    private MpiRun(Class<?> type, Object cluster) {
        this.type = type;
        this.cluster = cluster;
    }

    /** Runs the command's variants under MPI; returns the exit status of this rank. */
    static int call(OptimizeCommand command, Comparison comparison, List<Experiment.Variant> variants) {
        Class<?> type;
        try {
            type = Class.forName(CLUSTER);
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException("--mpi needs ozv-miga-mpi.jar beside the kit's jar; this build has none "
                    + "(it is built when CMake finds an MPI, e.g. with Debian's libopenmpi-dev)", e);
        }
        MpiRun run = new MpiRun(type, invoke(method(type, "join"), null));
        try {
            Duration deadline = command.mpiOptions.workerTimeout;
            if (deadline != null) invoke(method(type, "deadline", Duration.class), run.cluster, deadline);
            boolean coordinator = (boolean) run.call("isCoordinator");
            // A signal that the launcher forwards to every rank (SIGUSR1, or SIGINT) stops rank
            // 0; a worker evaluates the designs it was sent until rank 0 dismisses it.
            if (!coordinator) Interruption.ignoreOnWorker();
            List<DesignObjective> objectives = new ArrayList<>();
            for (Experiment.Variant variant : variants) objectives.add(variant.settings().objective(command.stop));
            if (!coordinator) {
                // Rank 0 gets a failure's message alone: the program's last lines of standard
                // error go in it.
                objectives.replaceAll(objective -> design -> {
                    try {
                        return objective.evaluate(design);
                    } catch (CommandObjective.Failure failure) {
                        throw failure.withStderrInMessage();
                    }
                });
                int status = (int) run.call("serve", objectives);
                // A worker's failed programs are its own: rank 0 never sees which values were failures.
                command.reportRecordedFailures("rank " + run.call("rank") + ": ");
                return status;
            }
            GenerationListener progress = (GenerationListener) run.call("progress");
            for (int i = 0; i < variants.size(); i++) {
                OptimizeCommand settings = variants.get(i).settings();
                int index = i;
                // A fresh evaluator for each run, so that its failures name the run's own generations.
                settings.distributed = () -> run.evaluators(objectives, command.stop).get(index);
                settings.distributedProgress = progress;
            }
            command.distributedSummary = () -> (String) run.call("evaluatedLine");
            try {
                return command.run(comparison, variants);
            } catch (RuntimeException e) {
                // Reported before the cluster is closed: closing it after a failure ends the
                // workers with status 1, and the launcher may then end this rank before it
                // has said why.
                int status = Main.report(command.commandSpec.commandLine(), e, command.err);
                command.err.flush();
                return status;
            }
        } finally {
            run.call("close");
        }
    }

    @SuppressWarnings("unchecked")
    private List<BatchObjective> evaluators(List<DesignObjective> objectives, StopSignal stop) {
        return (List<BatchObjective>) invoke(method(type, "evaluators", List.class, StopSignal.class), cluster,
                objectives, stop);
    }

    private Object call(String name) {
        return invoke(method(type, name), cluster);
    }

    private Object call(String name, List<DesignObjective> objectives) {
        return invoke(method(type, name, List.class), cluster, objectives);
    }

    private static Method method(Class<?> type, String name, Class<?>... parameters) {
        try {
            return type.getMethod(name, parameters);
        } catch (NoSuchMethodException e) {
            throw new IllegalStateException("ozv-miga-mpi.jar does not match the command line: it has no " + name, e);
        }
    }

    /** Calls the method; what it throws is thrown as it is. */
    private static Object invoke(Method method, Object target, Object... arguments) {
        try {
            return method.invoke(target, arguments);
        } catch (InvocationTargetException e) {
            if (e.getCause() instanceof RuntimeException runtime) throw runtime;
            if (e.getCause() instanceof Error error) throw error;
            throw new IllegalStateException(e.getCause());
        } catch (IllegalAccessException e) {
            throw new IllegalStateException(e);
        }
    }
}
