// The native methods of com.zelkorant.plugin.optimization.miga.MIGA. Everything that crosses
// into the JVM passes here: arguments are checked before any engine exists, the host's arrays
// are borrowed for the call and released on every path, and every failure leaves this file as
// a pending Java exception, never as a C++ exception. executeMIGA takes every random number
// from the host object; executeMIGASeeded draws the host's SplitMix64 stream itself, and
// executeMIGASeededParallel draws the same stream on several threads. All run the one body
// below, on their own engine.

#include "jni/HostAbort.h"
#include "jni/HostBridge.h"
#include "mga/MGA.ipp"
#include "mga/ParallelRun.ipp"
#include "mga/RunFailure.h"
#include "mga/RunStopped.h"
#include "mga/SeededHost.h"
#include "mga/ThreadBudget.h"
#include "mga/checkRunArguments.h"
#include "mga/memoryFit.h"

#include <jni.h>

#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace ozv {
namespace {

// Raises a Java exception unless one is already pending (that one is the better report).
void raise(JNIEnv* env, const char* className, const char* message) {
    if (env->ExceptionCheck()) return;
    jclass type = env->FindClass(className);
    if (!type) return;  // FindClass left its own error pending
    env->ThrowNew(type, message);
    env->DeleteLocalRef(type);
}

// Checked before anything is borrowed, since only the arrays' lengths are needed.
std::string checkArrays(JNIEnv* env, jint variableCount, jdoubleArray lowerBounds, jdoubleArray upperBounds,
                        jintArray bitsPerVariable) {
    const std::pair<const char*, jarray> arrays[] = {
        {"lowerBounds", lowerBounds}, {"upperBounds", upperBounds}, {"bitsPerVariable", bitsPerVariable}};
    for (const auto& [name, array] : arrays) {
        if (!array) return std::string(name) + " must not be null";
        const jsize length = env->GetArrayLength(array);
        if (length < variableCount)
            return std::string(name) + " must hold at least variableCount (" + std::to_string(variableCount) +
                   ") values, got " + std::to_string(length);
    }
    return {};
}

// The host's three arrays, borrowed for the call and only read: released in argument order
// without copying back, on every path.
struct BorrowedArrays {
    JNIEnv* env;
    jdoubleArray lowerArray;
    jdoubleArray upperArray;
    jintArray bitsArray;
    jdouble* lowerBounds = nullptr;
    jdouble* upperBounds = nullptr;
    jint* bitsPerVariable = nullptr;

    BorrowedArrays(JNIEnv* env, jdoubleArray lower, jdoubleArray upper, jintArray bits)
        : env(env), lowerArray(lower), upperArray(upper), bitsArray(bits) {
        lowerBounds = env->GetDoubleArrayElements(lower, nullptr);
        if (lowerBounds) upperBounds = env->GetDoubleArrayElements(upper, nullptr);
        if (upperBounds) bitsPerVariable = env->GetIntArrayElements(bits, nullptr);
        if (!bitsPerVariable) {
            release();
            if (env->ExceptionCheck()) throw HostAbort{};
            throw std::bad_alloc();
        }
    }
    BorrowedArrays(const BorrowedArrays&) = delete;
    BorrowedArrays& operator=(const BorrowedArrays&) = delete;
    ~BorrowedArrays() { release(); }

    void release() {
        if (lowerBounds) env->ReleaseDoubleArrayElements(lowerArray, lowerBounds, JNI_ABORT);
        if (upperBounds) env->ReleaseDoubleArrayElements(upperArray, upperBounds, JNI_ABORT);
        if (bitsPerVariable) env->ReleaseIntArrayElements(bitsArray, bitsPerVariable, JNI_ABORT);
        lowerBounds = upperBounds = nullptr;
        bitsPerVariable = nullptr;
    }
};

jdoubleArray newJavaArray(JNIEnv* env, const std::vector<double>& values) {
    const auto size = static_cast<jsize>(values.size());
    jdoubleArray result = env->NewDoubleArray(size);
    if (env->ExceptionCheck()) throw HostAbort{};
    if (!result) throw std::bad_alloc();
    env->SetDoubleArrayRegion(result, 0, size, values.data());
    return result;
}

template <typename HostType>
const std::vector<double>& bestDesignOf(const BasicMGA<HostType>& engine) {
    return engine.bestDesign;
}

template <typename Evaluator>
const std::vector<double>& bestDesignOf(const ParallelRun<Evaluator>& engine) {
    return engine.bestDesign();
}

// The run itself, whichever host draws its numbers: the checks, the borrowed arrays, the
// engine (made from engineArguments once the checks have passed), the result.
template <typename Engine, typename... EngineArguments>
jdoubleArray runEngine(JNIEnv* env, RunArguments arguments, jdoubleArray lowerBounds, jdoubleArray upperBounds,
                       jintArray bitsPerVariable, EngineArguments... engineArguments) {
    if (arguments.variableCount < 0) {
        raise(env, "java/lang/IllegalArgumentException",
              ("variableCount must be at least 0, got " + std::to_string(arguments.variableCount)).c_str());
        return nullptr;
    }
    if (const auto error = checkArrays(env, arguments.variableCount, lowerBounds, upperBounds, bitsPerVariable);
        !error.empty()) {
        raise(env, "java/lang/IllegalArgumentException", error.c_str());
        return nullptr;
    }

    // Declared in this order so that the arrays are released first, then the engine goes,
    // then the host that it points to (the caller's). The engine is instantiated on the
    // host's final class, so its host calls bind directly.
    std::optional<Engine> engine;
    BorrowedArrays arrays(env, lowerBounds, upperBounds, bitsPerVariable);
    arguments.lowerBounds = arrays.lowerBounds;
    arguments.upperBounds = arrays.upperBounds;
    arguments.bitsPerVariable = arrays.bitsPerVariable;
    if (const auto error = checkRunArguments(arguments); !error.empty()) {
        raise(env, "java/lang/IllegalArgumentException", error.c_str());
        return nullptr;
    }
    // Overcommit would grant a run too large for the process and the kernel would kill the
    // process as the run touched its pages; refused here instead, before any callback.
    if (const auto shortfall = checkRunMemory(arguments); !shortfall.empty()) {
        raise(env, "java/lang/OutOfMemoryError", shortfall.c_str());
        return nullptr;
    }

    engine.emplace(engineArguments...);
    engine->setup(arguments);
    engine->createIslands();
    engine->run();
    if (!engine->hasBestDesign())
        throw RunFailure("no design received a fitness greater than -Double.MAX_VALUE in " +
                         std::to_string(arguments.generationCount) + " generations");
    return newJavaArray(env, bestDesignOf(*engine));
}

// The stop flag's word, or null when the caller passed none; an empty string when it is
// usable, otherwise why not.
std::string stopFlagWord(JNIEnv* env, jobject stopFlag, std::int32_t*& word) {
    word = nullptr;
    if (!stopFlag) return {};
    void* address = env->GetDirectBufferAddress(stopFlag);
    if (!address) return "stopFlag must be a direct java.nio.ByteBuffer";
    const jlong capacity = env->GetDirectBufferCapacity(stopFlag);
    if (capacity < static_cast<jlong>(sizeof(std::int32_t)))
        return "stopFlag must hold at least 4 bytes, got " + std::to_string(capacity);
    if (reinterpret_cast<std::uintptr_t>(address) % alignof(std::int32_t) != 0)
        return "stopFlag's address must be aligned to 4 bytes";
    word = static_cast<std::int32_t*>(address);
    return {};
}

// The engine's settings from the native method's scalar arguments; the arrays follow once
// they are borrowed.
RunArguments scalarArguments(jint variableCount, jint populationSize, jint islandCount, jdouble crossoverRate,
                             jdouble mutationRate, jdouble migrationRate, jint migrationInterval,
                             jint generationCount, jint eliteSize, jdouble relativeTournamentSize) {
    RunArguments arguments;
    arguments.variableCount = variableCount;
    arguments.populationSize = populationSize;
    arguments.islandCount = islandCount;
    arguments.crossoverRate = crossoverRate;
    arguments.mutationRate = mutationRate;
    arguments.migrationRate = migrationRate;
    arguments.migrationInterval = migrationInterval;
    arguments.generationCount = generationCount;
    arguments.eliteSize = eliteSize;
    arguments.relativeTournamentSize = relativeTournamentSize;
    return arguments;
}

// The seeded run. With one thread it is the engine on SeededHost; with more, the calling
// thread and helpers of the library's own, as many at each step as the process's budget of
// engine threads gives this run (see ThreadShare). The helpers never call into the JVM:
// evaluateGeneration is called on the calling thread. The results do not depend on the threads.
jdoubleArray runSeeded(JNIEnv* env, jobject host, jlong seed, jobject stopFlag, jint threads,
                       const RunArguments& arguments, jdoubleArray lowerBounds, jdoubleArray upperBounds,
                       jintArray bitsPerVariable) {
    std::int32_t* stopWord;
    if (const auto error = stopFlagWord(env, stopFlag, stopWord); !error.empty()) {
        raise(env, "java/lang/IllegalArgumentException", error.c_str());
        return nullptr;
    }
    if (threads < 1) {
        raise(env, "java/lang/IllegalArgumentException",
              ("threads must be at least 1, got " + std::to_string(threads)).c_str());
        return nullptr;
    }
    HostBridge bridge(env, host, arguments.variableCount);
    const auto streamSeed = static_cast<std::uint64_t>(seed);
    if (threads == 1) {
        SeededHost<HostBridge> seeded(streamSeed, &bridge, stopWord, arguments.generationCount);
        return runEngine<BasicMGA<SeededHost<HostBridge>>>(env, arguments, lowerBounds, upperBounds,
                                                           bitsPerVariable, &seeded);
    }
    return runEngine<ParallelRun<HostBridge>>(env, arguments, lowerBounds, upperBounds, bitsPerVariable,
                                              streamSeed, &bridge, stopWord, static_cast<int>(threads));
}

// Runs one native method's body and turns every way it can fail into a pending Java
// exception: no C++ exception leaves the library.
template <typename Body>
jdoubleArray guarded(JNIEnv* env, Body&& body) {
    try {
        return body();
    } catch (const HostAbort&) {
        // The host's exception is pending and reaches the caller as it is.
    } catch (const RunStopped&) {
        raise(env, "java/util/concurrent/CancellationException", "the run's stop flag was set");
    } catch (const RunFailure& failure) {
        raise(env, "java/lang/IllegalStateException", failure.what());
    } catch (const HostReplyFailure& failure) {
        raise(env, "java/lang/IllegalStateException", failure.what());
    } catch (const std::bad_alloc&) {
        raise(env, "java/lang/OutOfMemoryError", "out of native memory for the optimisation");
    } catch (const std::length_error& error) {
        raise(env, "java/lang/OutOfMemoryError", error.what());
    } catch (const std::exception& error) {
        raise(env, "java/lang/Error", error.what());
    } catch (...) {
        raise(env, "java/lang/Error", "unexpected failure in the native optimisation");
    }
    return nullptr;
}

}  // namespace
}  // namespace ozv

extern "C" {

JNIEXPORT void JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_initialize(JNIEnv*, jobject) {}

JNIEXPORT jdoubleArray JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGA(
    JNIEnv* env, jobject host, jint variableCount, jdoubleArray lowerBounds, jdoubleArray upperBounds,
    jintArray bitsPerVariable, jint populationSize, jint islandCount, jdouble crossoverRate, jdouble mutationRate,
    jdouble migrationRate, jint migrationInterval, jint generationCount, jint eliteSize,
    jdouble relativeTournamentSize) {
    using namespace ozv;
    const RunArguments arguments =
        scalarArguments(variableCount, populationSize, islandCount, crossoverRate, mutationRate, migrationRate,
                        migrationInterval, generationCount, eliteSize, relativeTournamentSize);
    return guarded(env, [&] {
        HostBridge bridge(env, host, variableCount);
        return runEngine<BasicMGA<HostBridge>>(env, arguments, lowerBounds, upperBounds, bitsPerVariable, &bridge);
    });
}

// executeMIGA with the host's stream drawn here: SplitMix64 from seed, as the kit's
// SplitMix64.nextDouble() gives it, and the host's evaluateGeneration once per generation.
// stopFlag, a direct ByteBuffer or null, holds a 32-bit word in native order that the caller
// sets to non-zero to stop the run; it ends as a CancellationException.
JNIEXPORT jdoubleArray JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeeded(
    JNIEnv* env, jobject host, jlong seed, jobject stopFlag, jint variableCount, jdoubleArray lowerBounds,
    jdoubleArray upperBounds, jintArray bitsPerVariable, jint populationSize, jint islandCount,
    jdouble crossoverRate, jdouble mutationRate, jdouble migrationRate, jint migrationInterval,
    jint generationCount, jint eliteSize, jdouble relativeTournamentSize) {
    using namespace ozv;
    const RunArguments arguments =
        scalarArguments(variableCount, populationSize, islandCount, crossoverRate, mutationRate, migrationRate,
                        migrationInterval, generationCount, eliteSize, relativeTournamentSize);
    return guarded(env, [&] {
        return runSeeded(env, host, seed, stopFlag, 1, arguments, lowerBounds, upperBounds, bitsPerVariable);
    });
}

// executeMIGASeeded on up to threads threads (see runSeeded): the same result, the same
// designs in every evaluation and the same calls, bit for bit.
JNIEXPORT jdoubleArray JNICALL Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeededParallel(
    JNIEnv* env, jobject host, jlong seed, jobject stopFlag, jint threads, jint variableCount,
    jdoubleArray lowerBounds, jdoubleArray upperBounds, jintArray bitsPerVariable, jint populationSize,
    jint islandCount, jdouble crossoverRate, jdouble mutationRate, jdouble migrationRate, jint migrationInterval,
    jint generationCount, jint eliteSize, jdouble relativeTournamentSize) {
    using namespace ozv;
    const RunArguments arguments =
        scalarArguments(variableCount, populationSize, islandCount, crossoverRate, mutationRate, migrationRate,
                        migrationInterval, generationCount, eliteSize, relativeTournamentSize);
    return guarded(env, [&] {
        return runSeeded(env, host, seed, stopFlag, threads, arguments, lowerBounds, upperBounds, bitsPerVariable);
    });
}

}  // extern "C"
