/*
 * Carries the engine's random draws and batch evaluations to the Java host object through JNI.
 * Both callbacks find the method by name and signature, call it, and check for a pending exception
 * before going on. A Java failure leaves as HostAbort with its exception still pending, a null or
 * short reply as HostReplyFailure with none.
 */
#include "jni/HostBridge.h"

#include "jni/HostAbort.h"

#include <new>
#include <string>

namespace ozv {

HostBridge::HostBridge(JNIEnv* env, jobject hostObject, int variableCount)
    : env(env), hostObject(hostObject), variableCount(variableCount) {}

// DeleteLocalRef is among the few JNI calls allowed while an exception is pending, so
// abortIfPending can clean up first.
void HostBridge::deleteLocalRefs(jobject first, jobject second, jobject third) {
    if (first) env->DeleteLocalRef(first);
    if (second) env->DeleteLocalRef(second);
    if (third) env->DeleteLocalRef(third);
}

void HostBridge::abortIfPending(jobject first, jobject second, jobject third) {
    if (!env->ExceptionCheck()) return;
    deleteLocalRefs(first, second, third);
    throw HostAbort{};
}

// Looked up afresh on every draw: the host object's class is not cached between calls, so
// nothing of one call, and no global reference, outlives it.
double HostBridge::randomNumber() {
    jclass hostClass = env->GetObjectClass(hostObject);
    abortIfPending(hostClass, nullptr, nullptr);
    jmethodID method = env->GetMethodID(hostClass, "randomNumber", "()D");
    // A failed lookup leaves NoSuchMethodError pending and a null method id, which must not reach
    // the call below.
    abortIfPending(hostClass, nullptr, nullptr);
    const jdouble value = env->CallDoubleMethod(hostObject, method);
    abortIfPending(hostClass, nullptr, nullptr);
    // One native call makes many draws, and their local references would otherwise pile up until
    // it returns.
    env->DeleteLocalRef(hostClass);
    return value;
}

void HostBridge::evaluateGeneration(const double* designBuffer, double* fitnessBuffer, int count) {
    jclass hostClass = env->GetObjectClass(hostObject);
    abortIfPending(hostClass, nullptr, nullptr);
    jmethodID method = env->GetMethodID(hostClass, "evaluateGeneration", "([D)[D");
    abortIfPending(hostClass, nullptr, nullptr);

    // The product cannot overflow: the run's settings were checked against it.
    const jsize designValues = variableCount * count;
    jdoubleArray designs = env->NewDoubleArray(designValues);
    abortIfPending(hostClass, designs, nullptr);
    if (!designs) {
        deleteLocalRefs(hostClass, nullptr, nullptr);
        throw std::bad_alloc();
    }
    // Designs lie end to end: 10 variables and 50 designs make 500 doubles.
    env->SetDoubleArrayRegion(designs, 0, designValues, designBuffer);
    abortIfPending(hostClass, designs, nullptr);

    auto fitness = static_cast<jdoubleArray>(env->CallObjectMethod(hostObject, method, designs));
    abortIfPending(hostClass, designs, fitness);
    if (!fitness) {
        deleteLocalRefs(hostClass, designs, nullptr);
        throw HostReplyFailure("evaluateGeneration returned null; expected " + std::to_string(count) +
                               " fitness values");
    }
    const jsize returned = env->GetArrayLength(fitness);
    // A longer reply is accepted: of 60 values for 50 designs, the first 50 are copied.
    if (returned < count) {
        deleteLocalRefs(hostClass, designs, fitness);
        throw HostReplyFailure("evaluateGeneration returned " + std::to_string(returned) +
                               " fitness values for " + std::to_string(count) + " designs");
    }
    env->GetDoubleArrayRegion(fitness, 0, count, fitnessBuffer);
    abortIfPending(hostClass, designs, fitness);
    deleteLocalRefs(hostClass, designs, fitness);
}

}  // namespace ozv
