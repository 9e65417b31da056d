// The floor under an end-to-end run: the host calls of a recorded run and nothing else. Each
// draw and each evaluation makes exactly the JNI calls that the library's bridge makes, in
// the same order, on the same host object, so a run's time over this one's is what the
// optimiser adds. Benchmark-only: never linked into libozv-miga.so.

#include <jni.h>

#include <limits>
#include <vector>

namespace {

struct Floor {
    JNIEnv* env;
    jobject host;

    // Deletes the given local references when a Java exception is pending; says whether one is.
    bool pending(jobject first, jobject second, jobject third) {
        if (!env->ExceptionCheck()) return false;
        if (first) env->DeleteLocalRef(first);
        if (second) env->DeleteLocalRef(second);
        if (third) env->DeleteLocalRef(third);
        return true;
    }

    bool draw(double& value) {
        jclass hostClass = env->GetObjectClass(host);
        if (pending(hostClass, nullptr, nullptr)) return false;
        jmethodID method = env->GetMethodID(hostClass, "randomNumber", "()D");
        if (pending(hostClass, nullptr, nullptr)) return false;
        value = env->CallDoubleMethod(host, method);
        if (pending(hostClass, nullptr, nullptr)) return false;
        env->DeleteLocalRef(hostClass);
        return true;
    }

    bool evaluate(const double* designBuffer, double* fitnessBuffer, jsize designValues, jsize count) {
        jclass hostClass = env->GetObjectClass(host);
        if (pending(hostClass, nullptr, nullptr)) return false;
        jmethodID method = env->GetMethodID(hostClass, "evaluateGeneration", "([D)[D");
        if (pending(hostClass, nullptr, nullptr)) return false;
        jdoubleArray designs = env->NewDoubleArray(designValues);
        if (pending(hostClass, designs, nullptr) || !designs) return false;
        env->SetDoubleArrayRegion(designs, 0, designValues, designBuffer);
        if (pending(hostClass, designs, nullptr)) return false;
        auto fitness = static_cast<jdoubleArray>(env->CallObjectMethod(host, method, designs));
        if (pending(hostClass, designs, fitness) || !fitness) return false;
        if (env->GetArrayLength(fitness) < count) return false;
        env->GetDoubleArrayRegion(fitness, 0, count, fitnessBuffer);
        if (pending(hostClass, designs, fitness)) return false;
        env->DeleteLocalRef(hostClass);
        env->DeleteLocalRef(designs);
        env->DeleteLocalRef(fitness);
        return true;
    }
};

}  // namespace

// drawsBetween[g] draws, then one evaluation of the count designs, for every g but the last,
// after which come drawsBetween[last] draws. Returns the sum of the drawn numbers and of the
// first fitness values, or NaN if the host failed (its exception is then pending).
extern "C" JNIEXPORT jdouble JNICALL Java_com_zelkorant_plugin_optimization_miga_HostCallFloor_callHost(
    JNIEnv* env, jclass, jobject host, jintArray drawsBetween, jdoubleArray designs, jint count) {
    const jsize gaps = env->GetArrayLength(drawsBetween);
    const jsize designValues = env->GetArrayLength(designs);
    std::vector<jint> draws(static_cast<std::size_t>(gaps));
    std::vector<double> designBuffer(static_cast<std::size_t>(designValues));
    std::vector<double> fitnessBuffer(static_cast<std::size_t>(count));
    env->GetIntArrayRegion(drawsBetween, 0, gaps, draws.data());
    env->GetDoubleArrayRegion(designs, 0, designValues, designBuffer.data());

    Floor floor{env, host};
    double sum = 0.0;
    for (jsize gap = 0; gap < gaps; ++gap) {
        for (jint d = 0; d < draws[static_cast<std::size_t>(gap)]; ++d) {
            double value;
            if (!floor.draw(value)) return std::numeric_limits<double>::quiet_NaN();
            sum += value;
        }
        if (gap + 1 == gaps) break;
        if (!floor.evaluate(designBuffer.data(), fitnessBuffer.data(), designValues, count)) return std::numeric_limits<double>::quiet_NaN();
        sum += fitnessBuffer[0];
    }
    return sum;
}
