#pragma once

#include "mga/Host.h"

#include <jni.h>

#include <stdexcept>

namespace ozv {

// The host object broke the bridge's contract without raising a Java exception:
// evaluateGeneration returned null or too few values. executeMIGA turns it into
// java.lang.IllegalStateException carrying this message.
struct HostReplyFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The engine's host over JNI: the two callbacks of the host object and the abort that follows
// every host call which leaves a Java exception pending. One per executeMIGA call, used on the
// calling thread only. Final, so that a call on the bridge itself binds directly.
struct HostBridge final : Host {
    JNIEnv* env;
    jobject hostObject;  // borrowed from the native method's arguments, never deleted here
    int variableCount;   // doubles per design

    HostBridge(JNIEnv* env, jobject hostObject, int variableCount);

    // One call of the host's randomNumber(); the value exactly as the host returned it.
    double randomNumber() override;

    // One call of the host's evaluateGeneration(double[]): sends count designs of
    // variableCount doubles each and writes count fitness values. On any failure nothing is
    // written and the run ends (HostAbort or HostReplyFailure).
    void evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) override;

    // Returns only when no Java exception is pending; otherwise deletes the given local
    // references (null ones are skipped) and throws HostAbort.
    void abortIfPending(jobject first, jobject second, jobject third);

private:
    void deleteLocalRefs(jobject first, jobject second, jobject third);
};

}  // namespace ozv
