#pragma once

#include <jni.h>

namespace ozv {

// The run's only way to the host: the two callbacks of the host object and the abort that
// follows every host call which leaves a Java exception pending. One per executeMIGA call,
// used on the calling thread only.
struct HostBridge {
    JNIEnv* env;
    jobject hostObject;  // borrowed from the native method's arguments, never deleted here
    int variableCount;   // doubles per design

    HostBridge(JNIEnv* env, jobject hostObject, int variableCount);

    // One call of the host's randomNumber(); the value exactly as the host returned it.
    double randomNumber();

    // One call of the host's evaluateGeneration(double[]): sends count designs of
    // variableCount doubles each and writes count fitness values. On any failure nothing is
    // written and the run ends (HostAbort or RunFailure).
    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count);

    // Returns only when no Java exception is pending; otherwise deletes the given local
    // references (null ones are skipped) and throws HostAbort.
    void abortIfPending(jobject first, jobject second, jobject third);

private:
    void deleteLocalRefs(jobject first, jobject second, jobject third);
};

}  // namespace ozv
