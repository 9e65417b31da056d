package com.zelkorant.plugin.optimization.miga.dashboard;

import com.google.gson.Gson;
import com.google.gson.GsonBuilder;

/** The dashboard's JSON: maps, lists and arrays of plain values; numbers that JSON lacks are null. */
final class Json {
    private static final Gson GSON = new GsonBuilder().serializeNulls().disableHtmlEscaping().create();

    private Json() {}

    /** A double for JSON: null for NaN and the infinities, which JSON cannot hold. */
    static Double number(double value) {
        return Double.isFinite(value) ? value : null;
    }

    static String write(Object value) {
        return GSON.toJson(value);
    }
}
