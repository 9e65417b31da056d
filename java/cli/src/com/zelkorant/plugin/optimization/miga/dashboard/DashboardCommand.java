package com.zelkorant.plugin.optimization.miga.dashboard;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.File;
import java.io.PrintStream;
import java.util.concurrent.Callable;
import picocli.CommandLine.Command;
import picocli.CommandLine.Mixin;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/** ./run dashboard FILE: a page in the browser over the runs of a journal, until Ctrl-C. */
@Command(name = "dashboard", sortOptions = false, customSynopsis = "Usage: ./run dashboard FILE [OPTION]...",
        synopsisHeading = "", descriptionHeading = "%n", optionListHeading = "%nOptions:%n",
        description = {
            "Serves a live page over the runs of the journal FILE, those that other processes write now included, "
                    + "and prints its address, which carries the page's token: open it in a browser. Runs on until "
                    + "Ctrl-C. The journal is only read; the page's stop button asks a run to stop after the "
                    + "generation under way through a file beside the journal."})
public final class DashboardCommand implements Callable<Integer> {
    @Parameters(paramLabel = "FILE", description = "The journal, as --journal wrote it.")
    File journal;

    @Mixin
    DashboardOptions options = new DashboardOptions();

    @Option(names = {"-h", "--help"}, usageHelp = true, description = "Show this help and exit.")
    boolean help;

    private final PrintStream out;
    private final StopSignal stop;

    /**
     * The command, printing to {@code out} and serving until {@code stop} is stopped.
     *
     * @param out  where the address goes
     * @param stop stopped by Ctrl-C
     */
    public DashboardCommand(PrintStream out, StopSignal stop) {
        this.out = out;
        this.stop = stop;
    }

    @Override
    public Integer call() {
        DashboardServer server = options.start(journal.toPath(), "FILE", out);
        try {
            out.println("serving the runs of " + journal + " until Ctrl-C");
            out.flush();
            DashboardOptions.serveUntil(stop);
        } finally {
            server.close();
        }
        return 0;
    }
}
