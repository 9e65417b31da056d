package com.zelkorant.plugin.optimization.miga.dashboard;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.URI;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.security.SecureRandom;
import java.sql.SQLException;
import java.util.HashMap;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;

/**
 * The dashboard's web server, on the JDK's own HTTP server: the page's three files from the
 * jar by a fixed table (nothing of a request's path reaches the file system), and the JSON of
 * the journal's runs. Every request must carry the random token of the printed address, or it
 * gets 403 and nothing else.
 */
public final class DashboardServer implements AutoCloseable {
    /** The page's files in the jar, by the path the page asks for; nothing else is served. */
    private static final Map<String, String[]> ASSETS = Map.of(
            "/", new String[] {"index.html", "text/html; charset=utf-8"},
            "/dashboard.js", new String[] {"dashboard.js", "text/javascript; charset=utf-8"},
            "/dashboard.css", new String[] {"dashboard.css", "text/css; charset=utf-8"});
    private static final String TOKEN_MARK = "@TOKEN@";

    private final JournalView journal;
    private final HttpServer server;
    private final ExecutorService threads;
    private final String token;
    private final byte[] tokenBytes;
    private final Map<String, byte[]> assets = new HashMap<>();

    private DashboardServer(JournalView journal, HttpServer server, String token) throws IOException {
        this.journal = journal;
        this.server = server;
        this.token = token;
        this.tokenBytes = token.getBytes(StandardCharsets.US_ASCII);
        for (Map.Entry<String, String[]> asset : ASSETS.entrySet()) {
            try (InputStream in = DashboardServer.class.getResourceAsStream(asset.getValue()[0])) {
                if (in == null) throw new IOException("the jar lacks the dashboard's " + asset.getValue()[0]);
                String text = new String(in.readAllBytes(), StandardCharsets.UTF_8).replace(TOKEN_MARK, token);
                assets.put(asset.getKey(), text.getBytes(StandardCharsets.UTF_8));
            }
        }
        threads = Executors.newFixedThreadPool(4, runnable -> {
            Thread thread = new Thread(runnable, "ozv-miga-dashboard");
            thread.setDaemon(true);
            return thread;
        });
        server.setExecutor(threads);
        server.createContext("/", this::handle);
    }

    /**
     * Serves the journal {@code file} on {@code bind}:{@code port} (0 for any free port) until
     * {@link #close()}.
     *
     * @param file the journal
     * @param bind the address to listen on
     * @param port the port, or 0
     * @return the running server
     * @throws IllegalArgumentException the file is not a journal
     * @throws java.net.BindException   the port is in use or cannot be had
     * @throws IOException              the server cannot start
     */
    public static DashboardServer start(Path file, InetAddress bind, int port) throws IOException {
        JournalView journal = JournalView.open(file);
        boolean started = false;
        try {
            HttpServer server = HttpServer.create(new InetSocketAddress(bind, port), 0);
            byte[] random = new byte[24];
            new SecureRandom().nextBytes(random);
            DashboardServer dashboard = new DashboardServer(journal, server, HexFormat.of().formatHex(random));
            server.start();
            // The runs are read once at the start, so that the page's first request finds them read.
            dashboard.threads.execute(() -> {
                try {
                    journal.runs();
                } catch (SQLException | RuntimeException e) {
                    // The page's first request reads them again and reports what fails.
                }
            });
            started = true;
            return dashboard;
        } finally {
            if (!started) journal.close();
        }
    }

    /**
     * The page's address, with its token.
     *
     * @return the address, starting with http://
     */
    public String address() {
        InetSocketAddress at = server.getAddress();
        String host = at.getAddress().getHostAddress();
        if (host.contains(":")) host = "[" + host + "]";
        return "http://" + host + ":" + at.getPort() + "/?token=" + token;
    }

    /** Stops the server and closes its connection to the journal. */
    @Override
    public void close() {
        server.stop(0);
        threads.shutdownNow();
        journal.close();
    }

    private void handle(HttpExchange exchange) throws IOException {
        try (exchange) {
            URI uri = exchange.getRequestURI();
            Map<String, String> query = query(uri.getRawQuery());
            String given = query.getOrDefault("token", exchange.getRequestHeaders().getFirst("X-Token"));
            if (given == null || !MessageDigest.isEqual(tokenBytes, given.getBytes(StandardCharsets.US_ASCII))) {
                send(exchange, 403, "text/plain; charset=utf-8", "403 forbidden: this address needs its token\n"
                        .getBytes(StandardCharsets.UTF_8));
                return;
            }
            String path = uri.getRawPath();
            byte[] asset = assets.get(path);
            if (asset != null) {
                send(exchange, 200, ASSETS.get(path)[1], asset);
                return;
            }
            switch (path) {
                case "/api/runs" -> api(exchange, () -> Map.of("journal", journal.file().getFileName().toString(),
                        "runs", journal.runs()));
                case "/api/run" -> api(exchange, () -> {
                    Map<String, Object> page = journal.run(number(query.get("id")), (int) number(query.get("since")),
                            "1".equals(query.get("full")));
                    return page != null ? page : Map.of("error", "no such run");
                });
                case "/api/stop" -> {
                    if (!"POST".equals(exchange.getRequestMethod())) {
                        send(exchange, 405, "text/plain; charset=utf-8", "POST only\n".getBytes(StandardCharsets.UTF_8));
                        return;
                    }
                    api(exchange, () -> Map.of("stopping", journal.stop(number(query.get("id")))));
                }
                default -> send(exchange, 404, "text/plain; charset=utf-8", "404 not found\n".getBytes(StandardCharsets.UTF_8));
            }
        }
    }

    /** What an API request answers; thrown failures become a message for the page. */
    private interface Answer {
        Object get() throws SQLException, IOException;
    }

    private void api(HttpExchange exchange, Answer answer) throws IOException {
        Map<String, Object> body = new LinkedHashMap<>();
        int status = 200;
        String gone = journal.gone();
        if (gone != null) {
            body.put("gone", gone);
            status = 410;
        } else {
            try {
                Object value = answer.get();
                if (value instanceof Map<?, ?> map) {
                    for (Map.Entry<?, ?> entry : map.entrySet()) body.put(String.valueOf(entry.getKey()), entry.getValue());
                }
            } catch (SQLException | IOException | RuntimeException e) {
                String again = journal.gone();
                body.put(again != null ? "gone" : "error", again != null ? again
                        : (e instanceof SQLException ? "the journal cannot be read: " : "") + e.getMessage());
                status = again != null ? 410 : 500;
            }
        }
        send(exchange, status, "application/json; charset=utf-8", Json.write(body).getBytes(StandardCharsets.UTF_8));
    }

    private static void send(HttpExchange exchange, int status, String type, byte[] body) throws IOException {
        var headers = exchange.getResponseHeaders();
        headers.set("Content-Type", type);
        headers.set("Cache-Control", "no-store");
        headers.set("X-Content-Type-Options", "nosniff");
        headers.set("Referrer-Policy", "no-referrer");
        headers.set("Content-Security-Policy", "default-src 'self'; img-src 'self' data:; style-src 'self';"
                + " script-src 'self'; connect-src 'self'; frame-ancestors 'none'");
        exchange.sendResponseHeaders(status, body.length == 0 ? -1 : body.length);
        try (OutputStream out = exchange.getResponseBody()) {
            out.write(body);
        }
    }

    private static Map<String, String> query(String raw) {
        Map<String, String> values = new HashMap<>();
        if (raw == null) return values;
        for (String pair : List.of(raw.split("&"))) {
            int equals = pair.indexOf('=');
            if (equals <= 0) continue;
            values.putIfAbsent(URLDecoder.decode(pair.substring(0, equals), StandardCharsets.UTF_8),
                    URLDecoder.decode(pair.substring(equals + 1), StandardCharsets.UTF_8));
        }
        return values;
    }

    private static long number(String text) {
        try {
            return text == null ? 0 : Long.parseLong(text);
        } catch (NumberFormatException e) {
            return 0;
        }
    }
}
