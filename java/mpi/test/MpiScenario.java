package com.zelkorant.plugin.optimization.miga.mpi;

import com.zelkorant.plugin.optimization.miga.DesignObjective;
import com.zelkorant.plugin.optimization.miga.Generation;
import com.zelkorant.plugin.optimization.miga.Limits;
import com.zelkorant.plugin.optimization.miga.OptimizationException;
import com.zelkorant.plugin.optimization.miga.Optimizer;
import com.zelkorant.plugin.optimization.miga.Problem;
import com.zelkorant.plugin.optimization.miga.Result;
import com.zelkorant.plugin.optimization.miga.StopReason;
import com.zelkorant.plugin.optimization.miga.StopSignal;
import com.zelkorant.plugin.optimization.miga.ZoomSchedule;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Function;

/**
 * The programs that test/mpi-scenario.sh starts under mpirun, one per scenario, each the same
 * main on every rank. Rank 0 prints what it saw and exits 0 only when the scenario held; the
 * script checks the launcher's status, the output, the time and the processes left.
 */
public final class MpiScenario {
    private MpiScenario() {}

    private static final Problem PROBLEM = Problem.of(5, -5.12, 5.12, 12);

    /** Rastrigin, with a pause of a few hundred microseconds that varies by design. */
    static double rastrigin(double[] x) {
        double sum = 10 * x.length;
        for (double v : x) sum += v * v - 10 * Math.cos(2 * Math.PI * v);
        long pause = 100_000 + (long) (Math.abs(x[0]) * 100_000);
        long until = System.nanoTime() + pause;
        while (System.nanoTime() < until) Thread.onSpinWait();
        return sum;
    }

    static Optimizer.Builder settings(Optimizer.Builder builder) {
        return builder.islands(4).populationSize(10).generations(12).seed(7);
    }

    public static void main(String[] args) throws Exception {
        String scenario = args[0];
        int status;
        try (MpiCluster cluster = MpiCluster.join()) {
            status = switch (scenario) {
                case "identity" -> identity(cluster);
                case "staged" -> staged(cluster);
                case "stop" -> stop(cluster);
                case "remote-exception" -> remoteException(cluster);
                case "killed-worker" -> killedWorker(cluster);
                case "silent-worker" -> silentWorker(cluster);
                case "journal" -> journal(cluster, Path.of(args[1]), Path.of(args[2]));
                default -> throw new IllegalArgumentException("no scenario " + scenario);
            };
            System.out.println(cluster.evaluatedLine());
            System.out.flush();
        }
        if (status != 0) System.exit(status);
    }

    /** A complete run and one ended by stop rules, each under MPI and locally: equal but for the times. */
    static int identity(MpiCluster cluster) {
        DesignObjective objective = MpiScenario::rastrigin;
        var evaluators = cluster.evaluators(List.of(objective, objective), null);
        Result local = settings(Optimizer.minimizing(PROBLEM, objective)).run();
        Result remote = settings(Optimizer.minimizingBatch(PROBLEM, evaluators.get(0))).run();
        Function<Optimizer.Builder, Optimizer.Builder> rules = b -> settings(b).generations(200)
                .limit(Limits.bySteadyFitness(4, 0.0)).limit(Limits.byEvaluations(3000));
        Result localStopped = rules.apply(Optimizer.minimizing(PROBLEM, objective)).run();
        Result remoteStopped = rules.apply(Optimizer.minimizingBatch(PROBLEM, evaluators.get(1))).run();
        boolean same = same(local, remote) && same(localStopped, remoteStopped);
        boolean stopped = remoteStopped.stoppedEarly() && remoteStopped.generations() < 200;
        long[] counts = cluster.evaluatedBy();
        boolean everyWorker = cluster.size() == 1 || Arrays.stream(counts, 1, counts.length).allMatch(c -> c > 0);
        System.out.println("complete run: " + remote.stopReason() + " after " + remote.generations()
                + " generations, best " + remote.bestValue());
        System.out.println("stopped run: " + remoteStopped.stopReason() + " after " + remoteStopped.generations()
                + " generations");
        System.out.println("identical: " + same);
        System.out.println("every worker evaluated: " + everyWorker);
        return same && stopped && everyWorker ? 0 : 1;
    }

    /**
     * Staged runs (stages of 12, 6 and 6 generations), complete and stopped in stage 2, under MPI
     * and locally: equal but for the times, stage by stage.
     */
    static int staged(MpiCluster cluster) {
        DesignObjective objective = MpiScenario::rastrigin;
        var evaluators = cluster.evaluators(List.of(objective, objective), null);
        Function<Optimizer.Builder, Optimizer.Builder> staged = b -> settings(b).generations(24)
                .zooming(ZoomSchedule.of(0.5, 0.25, 0.25));
        Result local = staged.apply(Optimizer.minimizing(PROBLEM, objective)).run();
        Result remote = staged.apply(Optimizer.minimizingBatch(PROBLEM, evaluators.get(0))).run();
        Function<Optimizer.Builder, Optimizer.Builder> stopped = b -> staged.apply(b).limit(Limits.byEvaluations(40 * 15));
        Result localStopped = stopped.apply(Optimizer.minimizing(PROBLEM, objective)).run();
        Result remoteStopped = stopped.apply(Optimizer.minimizingBatch(PROBLEM, evaluators.get(1))).run();
        boolean same = same(local, remote) && local.stages().equals(remote.stages()) && local.bestStage() == remote.bestStage()
                && same(localStopped, remoteStopped) && localStopped.stages().equals(remoteStopped.stages());
        System.out.println("staged run: " + remote.stages().size() + " stages, best found in stage " + remote.bestStage()
                + ", best " + remote.bestValue());
        System.out.println("stopped staged run: " + remoteStopped.stopReason() + " after " + remoteStopped.generations()
                + " generations in stage " + remoteStopped.history().get(remoteStopped.generations() - 1).stage());
        System.out.println("identical: " + same);
        return same && remote.stages().size() == 3 && remoteStopped.generations() == 15 ? 0 : 1;
    }

    /** Result, history and CSV equal but for the times. */
    static boolean same(Result a, Result b) {
        return Arrays.equals(a.bestDesign(), b.bestDesign())
                && Double.doubleToRawLongBits(a.bestValue()) == Double.doubleToRawLongBits(b.bestValue())
                && a.generations() == b.generations() && a.evaluations() == b.evaluations()
                && a.stopReason() == b.stopReason() && untimed(a).equals(untimed(b))
                && withoutTimes(a.historyCsv()).equals(withoutTimes(b.historyCsv()));
    }

    private static List<String> untimed(Result r) {
        List<String> rows = new ArrayList<>();
        for (Generation g : r.history())
            rows.add(g.number() + " " + g.evaluations() + " " + Double.doubleToRawLongBits(g.batchBest()) + " "
                    + Double.doubleToRawLongBits(g.bestSoFar()) + " " + Arrays.toString(g.bestDesign()) + " "
                    + Arrays.toString(g.islandBests()));
        return rows;
    }

    /** The CSV without its elapsed-time column, found by its header. */
    static String withoutTimes(String csv) {
        StringBuilder out = new StringBuilder();
        String[] lines = csv.split("\n");
        int elapsed = Arrays.asList(lines[0].split(",", -1)).indexOf("elapsed_seconds");
        if (elapsed < 0) throw new IllegalStateException("no elapsed_seconds column in " + lines[0]);
        for (String line : lines) {
            List<String> cells = new ArrayList<>(Arrays.asList(line.split(",", -1)));
            cells.remove(elapsed);
            out.append(String.join(",", cells)).append('\n');
        }
        return out.toString();
    }

    /**
     * A stop signal, an interrupt and a time limit, each while designs of 300 ms are out: the run
     * ends within about one design's time, with the generation under way dropped.
     */
    static int stop(MpiCluster cluster) throws InterruptedException {
        DesignObjective slow = x -> {
            sleep(300);
            return x[0];
        };
        StopSignal signal = new StopSignal();
        List<DesignObjective> objectives = List.of(slow, slow);
        cluster.inFlight(1);
        // 8 designs of 300 ms on 2 workers: 1.2 s a generation. Stop 1 s into generation 2.
        Thread stopper = new Thread(() -> {
            sleep(1000);
            signal.stop();
        });
        long start = System.nanoTime();
        Result stopped = settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluators(objectives, signal).get(0)))
                .islands(2).populationSize(4).listener(g -> stopper.start()).stopSignal(signal).run();
        double afterStop = (System.nanoTime() - start) / 1e9 - stopped.history().get(0).elapsed().toNanos() / 1e9 - 1.0;
        System.out.println("stop signal: " + stopped.stopReason() + " after " + stopped.generations()
                + " generations, " + String.format("%.2f", afterStop) + " s after the stop");

        Thread runner = Thread.currentThread();
        Thread interrupter = new Thread(() -> {
            sleep(1000);
            runner.interrupt();
        });
        interrupter.start();
        long interruptStart = System.nanoTime();
        Result interrupted = settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluators(objectives, null).get(1)))
                .islands(2)
                .populationSize(4).run();
        boolean flag = Thread.interrupted();
        double afterInterrupt = (System.nanoTime() - interruptStart) / 1e9 - 1.0;
        System.out.println("interrupt: " + interrupted.stopReason() + " after " + interrupted.generations()
                + " generations, " + String.format("%.2f", afterInterrupt) + " s after the interrupt");
        // An evaluator whose signal is stopped, in a run that does not know that signal: the run
        // fails instead of taking a batch with values missing.
        boolean loud;
        try {
            settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluators(objectives, signal).get(0))).run();
            loud = false;
        } catch (OptimizationException e) {
            loud = e.getCause() instanceof java.util.concurrent.CancellationException;
        }
        System.out.println("a stopped evaluator in a run without its signal fails the run: " + loud);

        // 12 designs of 300 ms on 2 workers: 1.8 s a generation; the budget of 2.4 s runs out in
        // generation 2, which would end at 3.6 s. The evaluator is given no signal: it hears of
        // the time limit from its run.
        Duration budget = Duration.ofMillis(2400);
        Result timed = settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluators(objectives, null).get(1)))
                .islands(2).populationSize(6).limit(Limits.byTime(budget)).run();
        double afterBudget = (timed.elapsed().toNanos() - budget.toNanos()) / 1e9;
        System.out.println("time limit: " + timed.stopReason() + " (" + timed.stopRule() + ") after "
                + timed.generations() + " generations, " + String.format("%.2f", afterBudget)
                + " s after the budget");
        boolean timeLimited = timed.stopReason() == StopReason.TIME_LIMIT
                && "byTime(PT2.4S)".equals(timed.stopRule()) && timed.generations() == 1
                && timed.bestValue() == timed.history().get(0).bestSoFar() && afterBudget < 0.9;
        boolean held = loud && stopped.stopReason() == StopReason.CANCELLED && stopped.generations() == 1
                && afterStop < 1.5 && interrupted.stopReason() == StopReason.INTERRUPTED
                && interrupted.generations() == 0 && flag && afterInterrupt < 1.5 && timeLimited;
        System.out.println("stopped in time: " + held);
        return held ? 0 : 1;
    }

    /** The objective throws on rank 2's third design. */
    static int remoteException(MpiCluster cluster) {
        AtomicInteger calls = new AtomicInteger();
        int rank = cluster.rank();
        DesignObjective failing = x -> {
            if (rank == 2 && calls.incrementAndGet() == 3)
                throw new IllegalStateException("boom at x0=" + x[0]);
            return rastrigin(x);
        };
        try {
            settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluator(failing))).run();
            System.out.println("the run did not fail");
            return 1;
        } catch (OptimizationException e) {
            System.out.println("run failed: " + e.getMessage());
            if (!(e.getCause() instanceof RemoteEvaluationException remote)) {
                System.out.println("cause is not remote: " + e.getCause());
                return 1;
            }
            System.out.println("cause: " + remote.getMessage());
            System.out.println("remote class " + remote.remoteClass() + ", message " + remote.remoteMessage()
                    + ", rank " + remote.rank() + ", design " + remote.design() + ", generation " + remote.generation());
            System.out.println("remote stack:");
            System.out.println(remote.remoteStackTrace());
            return 3;
        }
    }

    /** Rank 2 kills itself with SIGKILL at its fifth design. */
    static int killedWorker(MpiCluster cluster) {
        AtomicInteger calls = new AtomicInteger();
        int rank = cluster.rank();
        DesignObjective deadly = x -> {
            if (rank == 2 && calls.incrementAndGet() == 60) {
                try {
                    System.out.println("rank 2 kills itself at " + System.currentTimeMillis() + " ms");
                    System.out.flush();
                    new ProcessBuilder("kill", "-9", Long.toString(ProcessHandle.current().pid())).start().waitFor();
                    sleep(60_000);
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
            }
            return rastrigin(x);
        };
        settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluator(deadly))).generations(1000)
                .listener(cluster.progress()).run();
        System.out.println("the run was not ended");
        return 1;
    }

    /**
     * A run kept in the journal {@code file}. While the file {@code work/armed} exists, rank 2
     * stops at its 50th design (in generation 3 or so) and waits to be killed: it writes its pid
     * to {@code work/point}, where the script finds it and kills rank 2 or rank 0. Rank 0 prints
     * the result with the CSV without its times, and what came from the journal.
     */
    static int journal(MpiCluster cluster, Path file, Path work) {
        int rank = cluster.rank();
        AtomicInteger calls = new AtomicInteger();
        DesignObjective stopping = x -> {
            if (rank == 2 && calls.incrementAndGet() == 50 && Files.exists(work.resolve("armed"))) {
                try {
                    Path point = work.resolve("point");
                    Path partial = work.resolve("point.partial");
                    Files.writeString(partial, ProcessHandle.current().pid() + "\n");
                    Files.move(partial, point, StandardCopyOption.ATOMIC_MOVE);
                } catch (IOException e) {
                    throw new UncheckedIOException(e);
                }
                sleep(600_000);
            }
            return rastrigin(x);
        };
        Result result = settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluator(stopping))).journal(file).run();
        System.out.println("from the journal: " + result.journalGenerations() + " generations; evaluated: "
                + result.objectiveCalls() + " designs");
        System.out.println("result: " + result.stopReason() + " after " + result.generations() + " generations, "
                + result.evaluations() + " evaluations, best " + Double.doubleToRawLongBits(result.bestValue()) + " at "
                + Arrays.toString(result.bestDesign()));
        System.out.print(withoutTimes(result.historyCsv()));
        return 0;
    }

    /** Rank 2 falls silent at its third design; the deadline is one second. */
    static int silentWorker(MpiCluster cluster) {
        AtomicInteger calls = new AtomicInteger();
        int rank = cluster.rank();
        DesignObjective silent = x -> {
            if (rank == 2 && calls.incrementAndGet() == 3) sleep(600_000);
            return rastrigin(x);
        };
        cluster.deadline(Duration.ofSeconds(1));
        try {
            settings(Optimizer.minimizingBatch(PROBLEM, cluster.evaluator(silent))).run();
            System.out.println("the run did not fail");
            return 1;
        } catch (OptimizationException e) {
            System.out.println("run failed: " + e.getMessage());
            System.out.println("cause: " + e.getCause());
            if (e.getCause() instanceof WorkerTimeoutException silence)
                System.out.println("silent worker: rank " + silence.rank() + ", host " + silence.host() + ", design "
                        + silence.design() + ", generation " + silence.generation());
            System.out.flush();
            return e.getCause() instanceof WorkerTimeoutException ? 3 : 1;
        }
    }

    static void sleep(long millis) {
        try {
            Thread.sleep(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
