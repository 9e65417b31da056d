package com.zelkorant.plugin.optimization.miga.dashboard;

import com.zelkorant.plugin.optimization.miga.StopSignal;
import java.io.IOException;
import java.io.PrintStream;
import java.net.BindException;
import java.net.InetAddress;
import java.net.UnknownHostException;
import java.nio.file.Path;
import picocli.CommandLine.Model.CommandSpec;
import picocli.CommandLine.Option;
import picocli.CommandLine.ParameterException;
import picocli.CommandLine.Spec;

/** Where the dashboard listens: --port and --bind, for ./run dashboard and for --dashboard. */
public final class DashboardOptions {
    @Spec(Spec.Target.MIXEE)
    CommandSpec commandSpec;

    @Option(names = "--port", paramLabel = "N", defaultValue = "0",
            description = "Port of the dashboard, 0 for any free one (default: ${DEFAULT-VALUE}).")
    int port;

    @Option(names = "--bind", paramLabel = "ADDRESS", defaultValue = "127.0.0.1",
            description = "Address the dashboard listens on; anything but this machine's own lets others on the "
                    + "network reach it, with its token (default: ${DEFAULT-VALUE}).")
    String bind;

    /**
     * Starts the dashboard over {@code journal} and prints its address, on a line of its own,
     * to {@code out}.
     *
     * @param journal  the journal
     * @param fileName what messages call the journal's argument, e.g. "option '--journal'"
     * @param out      where the address goes
     * @return the running server
     * @throws ParameterException the journal, the port or the address cannot be used
     */
    public DashboardServer start(Path journal, String fileName, PrintStream out) {
        if (port < 0 || port > 65535) throw invalid("option '--port'", Integer.toString(port), "is not between 0 and 65535");
        InetAddress address;
        try {
            if (!bind.matches("[0-9.]+|[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*|localhost"))
                throw new UnknownHostException("not an IP address");
            address = InetAddress.getByName(bind);
        } catch (UnknownHostException e) {
            throw invalid("option '--bind'", bind, "is not an IP address of this machine");
        }
        try {
            DashboardServer server = DashboardServer.start(journal, address, port);
            out.println(server.address());
            out.flush();
            return server;
        } catch (IllegalArgumentException | IllegalStateException e) {
            throw invalid(fileName, journal.toString(), e.getMessage());
        } catch (BindException e) {
            throw invalid("option '--port'", Integer.toString(port), "cannot be used on " + bind + ": "
                    + (e.getMessage() == null ? "in use" : e.getMessage().toLowerCase(java.util.Locale.ROOT)));
        } catch (IOException e) {
            throw invalid("option '--bind'", bind, "cannot serve the dashboard: " + e.getMessage());
        }
    }

    /**
     * Waits until {@code stop} is stopped (by Ctrl-C).
     *
     * @param stop the signal
     */
    public static void serveUntil(StopSignal stop) {
        while (!stop.isStopped()) {
            try {
                Thread.sleep(100);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return;
            }
        }
    }

    private ParameterException invalid(String what, String value, String why) {
        return new ParameterException(commandSpec.commandLine(), "Invalid value for " + what + ": '" + value + "' " + why);
    }
}
