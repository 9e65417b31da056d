package com.zelkorant.plugin.optimization.miga.dashboard;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * What one run's page shows of its generations, read from the journal a generation at a time
 * and kept: each generation's batch best, best so far and island bests, its commit time and
 * time, and the best distinct designs so far. Each update
 * reads only the generations committed since the one before.
 */
final class RunSeries {
    /** How many distinct designs the page lists. */
    static final int TOP = 10;

    private final long run;
    private final boolean minimize;
    private final int islands;
    private final int population;
    private final int variableCount;
    private int read;
    private double best = Double.NaN;
    private double[] batchBest = new double[16];
    private double[] bestSoFar = new double[16];
    private double[][] islandBest = new double[16][];
    private String[] committed = new String[16];
    /** The best distinct designs so far, by their bytes in the journal: at most {@link #TOP}. */
    private final Map<ByteBuffer, Double> top = new HashMap<>();

    RunSeries(long run, boolean minimize, int islands, int designsPerGeneration, int variableCount) {
        this.run = run;
        this.minimize = minimize;
        this.islands = Math.max(1, islands);
        this.population = Math.max(1, designsPerGeneration / this.islands);
        this.variableCount = variableCount;
    }

    /** Generations read so far. */
    int read() {
        return read;
    }

    /**
     * Reads generations after the last one read, up to {@code upTo}, in the caller's read
     * transaction.
     */
    void update(Connection connection, int upTo) throws SQLException {
        if (upTo <= read) return;
        int from = read;
        grow(upTo);
        for (int i = from; i < upTo; i++) {
            batchBest[i] = Double.NaN;
            islandBest[i] = new double[islands];
            Arrays.fill(islandBest[i], Double.NaN);
        }
        try (PreparedStatement statement = generations(connection, "SELECT number, committed"
                + " FROM generations WHERE run = ? AND number > ? AND number <= ?", from, upTo)) {
            try (ResultSet rows = statement.executeQuery()) {
                while (rows.next()) {
                    int index = rows.getInt(1) - 1;
                    committed[index] = rows.getString(2);
                }
            }
        }
        // Aggregated by SQLite: a row per island and generation, and the best distinct designs
        // of the new generations, which hold every design that can join the best so far.
        String best = minimize ? "min" : "max";
        try (PreparedStatement statement = generations(connection, "SELECT generation, design / " + population + ", "
                + best + "(value) FROM designs WHERE run = ? AND generation > ? AND generation <= ?"
                + " GROUP BY generation, design / " + population, from, upTo)) {
            try (ResultSet rows = statement.executeQuery()) {
                while (rows.next()) {
                    int index = rows.getInt(1) - 1;
                    int island = Math.min(islands - 1, rows.getInt(2));
                    double value = rows.getDouble(3);
                    if (rows.wasNull()) continue;
                    islandBest[index][island] = value;
                    if (better(value, batchBest[index])) batchBest[index] = value;
                }
            }
        }
        try (PreparedStatement statement = generations(connection, "SELECT variables, " + best + "(value) AS v"
                + " FROM designs WHERE run = ? AND generation > ? AND generation <= ? AND value IS NOT NULL"
                + " GROUP BY variables ORDER BY v " + (minimize ? "ASC" : "DESC") + " LIMIT " + TOP, from, upTo)) {
            try (ResultSet rows = statement.executeQuery()) {
                while (rows.next()) offer(rows.getBytes(1), rows.getDouble(2));
            }
        }
        for (int i = from; i < upTo; i++) {
            if (better(batchBest[i], this.best)) this.best = batchBest[i];
            bestSoFar[i] = this.best;
        }
        read = upTo;
    }

    /** A query of this run's generations after {@code from} up to {@code upTo}: run, from, upTo. */
    private PreparedStatement generations(Connection connection, String sql, int from, int upTo) throws SQLException {
        PreparedStatement statement = connection.prepareStatement(sql);
        statement.setLong(1, run);
        statement.setInt(2, from);
        statement.setInt(3, upTo);
        return statement;
    }

    /** The generations after {@code since} (counted from 1), for the page. */
    Map<String, Object> after(int since) {
        int from = Math.max(0, Math.min(since, read));
        List<Object[]> generations = new ArrayList<>();
        for (int i = from; i < read; i++) {
            Object[] islandValues = new Object[islands];
            for (int k = 0; k < islands; k++) islandValues[k] = Json.number(islandBest[i][k]);
            generations.add(new Object[] {i + 1, Json.number(batchBest[i]), Json.number(bestSoFar[i]), islandValues,
                committed[i]});
        }
        Map<String, Object> page = new LinkedHashMap<>();
        page.put("from", from);
        page.put("generations", generations);
        return page;
    }

    /** The best distinct designs so far, best first: each its values and its objective value. */
    List<Map<String, Object>> best() {
        List<Map.Entry<ByteBuffer, Double>> entries = new ArrayList<>(top.entrySet());
        entries.sort(Map.Entry.comparingByValue(order()));
        List<Map<String, Object>> designs = new ArrayList<>();
        for (Map.Entry<ByteBuffer, Double> entry : entries) {
            ByteBuffer bytes = entry.getKey().duplicate().order(ByteOrder.LITTLE_ENDIAN);
            Object[] values = new Object[variableCount];
            for (int v = 0; v < variableCount && bytes.remaining() >= Double.BYTES; v++)
                values[v] = Json.number(bytes.getDouble());
            Map<String, Object> design = new LinkedHashMap<>();
            design.put("value", Json.number(entry.getValue()));
            design.put("variables", values);
            designs.add(design);
        }
        return designs;
    }

    /** Keeps a design among the best distinct ones when it is one of them. */
    private void offer(byte[] variables, double value) {
        ByteBuffer key = ByteBuffer.wrap(variables);
        Double known = top.get(key);
        if (known != null && !better(value, known)) return;
        if (known != null || top.size() < TOP) {
            top.put(key, value);
        } else {
            evictWorstFor(key, value);
        }
    }

    private void evictWorstFor(ByteBuffer key, double value) {
        Map.Entry<ByteBuffer, Double> worst = null;
        for (Map.Entry<ByteBuffer, Double> entry : top.entrySet()) {
            if (worst == null || better(worst.getValue(), entry.getValue())) worst = entry;
        }
        if (better(value, worst.getValue())) {
            top.remove(worst.getKey());
            top.put(key, value);
        }
    }

    private Comparator<Double> order() {
        return minimize ? Comparator.naturalOrder() : Comparator.reverseOrder();
    }

    /** Whether {@code a} is better than {@code b}; anything beats NaN, NaN beats nothing. */
    private boolean better(double a, double b) {
        if (Double.isNaN(a)) return false;
        if (Double.isNaN(b)) return true;
        return minimize ? a < b : a > b;
    }

    private void grow(int length) {
        if (length <= batchBest.length) return;
        int size = Math.max(length, batchBest.length * 2);
        batchBest = Arrays.copyOf(batchBest, size);
        bestSoFar = Arrays.copyOf(bestSoFar, size);
        islandBest = Arrays.copyOf(islandBest, size);
        committed = Arrays.copyOf(committed, size);
    }
}
