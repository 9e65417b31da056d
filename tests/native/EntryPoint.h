#pragma once

// Calls of the library's real native entry point over the fake JNI environment, and the
// checks that every call must pass at the boundary, whichever way it ends.

#include "FakeJni.h"
#include "Settings.h"

#include <jni.h>

#include <vector>

extern "C" JNIEXPORT jdoubleArray JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGA(
    JNIEnv* env, jobject host, jint variableCount, jdoubleArray lowerBounds, jdoubleArray upperBounds,
    jintArray bitsPerVariable, jint populationSize, jint islandCount, jdouble crossoverRate, jdouble mutationRate,
    jdouble migrationRate, jint migrationInterval, jint generationCount, jint eliteSize,
    jdouble relativeTournamentSize);

extern "C" JNIEXPORT jdoubleArray JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeeded(
    JNIEnv* env, jobject host, jlong seed, jobject stopFlag, jint variableCount, jdoubleArray lowerBounds,
    jdoubleArray upperBounds, jintArray bitsPerVariable, jint populationSize, jint islandCount,
    jdouble crossoverRate, jdouble mutationRate, jdouble migrationRate, jint migrationInterval,
    jint generationCount, jint eliteSize, jdouble relativeTournamentSize);

extern "C" JNIEXPORT jdoubleArray JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeededParallel(
    JNIEnv* env, jobject host, jlong seed, jobject stopFlag, jint threads, jint variableCount,
    jdoubleArray lowerBounds, jdoubleArray upperBounds, jintArray bitsPerVariable, jint populationSize,
    jint islandCount, jdouble crossoverRate, jdouble mutationRate, jdouble migrationRate, jint migrationInterval,
    jint generationCount, jint eliteSize, jdouble relativeTournamentSize);

namespace fake {

// The thirteen arguments of one optimisation.
using scripted::Settings;

struct Execution {
    jdoubleArray lowerBounds;
    jdoubleArray upperBounds;
    jintArray bitsPerVariable;
    jdoubleArray result;
};

// One executeMIGA call with fresh argument arrays holding the settings' values.
Execution execute(FakeJni& jni, const Settings& settings);

// One executeMIGASeeded call with fresh argument arrays; stopFlag as the caller passes it.
Execution executeSeeded(FakeJni& jni, const Settings& settings, jlong seed, jobject stopFlag);

// One executeMIGASeededParallel call with fresh argument arrays.
Execution executeSeededParallel(FakeJni& jni, const Settings& settings, jlong seed, jobject stopFlag, jint threads);

// What every call must leave behind: no misuse of the JNI, every borrowed element set
// released exactly once (the caller's arrays with JNI_ABORT, never written), the argument
// arrays as they were, and no local reference alive but the result.
void expectCleanBoundary(const FakeJni& jni, const Execution& execution, const Settings& settings);

}  // namespace fake
