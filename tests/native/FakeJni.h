#pragma once

// A JNI environment without a JVM: a function table with only the entries the library uses
// (every other entry is null, so an unexpected call crashes loudly), backed by a scripted host
// object. It plays the host's randomNumber and evaluateGeneration, logs every host call, can
// fail on purpose at a planned point, and keeps the books that tell a test whether the library
// used the boundary correctly: local references deleted, borrowed elements released, nothing
// but releases and deletes called while an exception is pending.

#include "HostCall.h"

#include <jni.h>

#include <atomic>
#include <thread>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fake {

inline constexpr const char* hostClassName = "com/zelkorant/plugin/optimization/miga/MIGA";
inline constexpr const char* hostFailureClass = "java/lang/RuntimeException";

// Host calls are logged as the scripted host logs them.
using scripted::HostCall;
using scripted::sameBits;
using scripted::sameCalls;

struct PendingException {
    std::string className;
    std::string message;
};

// Failures to stage. Counters are 1-based; 0 means never.
struct Plan {
    long throwAtDraw = 0;        // randomNumber throws hostFailureClass on this call
    int throwAtEvaluation = 0;   // evaluateGeneration throws on this call
    bool noRandomNumber = false;        // the host class lacks randomNumber()D
    bool noEvaluateGeneration = false;  // the host class lacks evaluateGeneration([D)[D
    int failNewDoubleArrayAt = 0;       // this NewDoubleArray call returns null
    bool newDoubleArrayRaises = true;   // ... with OutOfMemoryError pending
    int failElementsAt = 0;             // this Get<Double|Int>ArrayElements call returns null
    bool elementsRaise = true;          // ... with OutOfMemoryError pending
    int nullFitnessAt = 0;              // evaluateGeneration returns null on this call
    int shortFitnessAt = 0;             // evaluateGeneration returns one value too few
    int failFindClassAt = 0;            // this FindClass call returns null with OutOfMemoryError pending
};

// One Get<Type>ArrayElements and what became of it.
struct Borrow {
    jarray array;
    bool callerArray;  // an argument of the native call, not an array the library made
    int releases = 0;
    jint mode = -1;    // the mode of the (last) release
    bool writtenThenAborted = false;  // elements changed, then released with JNI_ABORT
};

class FakeJni {
public:
    FakeJni();
    ~FakeJni();
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &block_.env; }
    jobject host() { return host_; }

    // Arrays that stand for the native method's arguments: the caller's references, which
    // the library may read but must not delete.
    jdoubleArray callerDoubles(const std::vector<double>& values);
    jintArray callerInts(const std::vector<jint>& values);

    // A java.nio.ByteBuffer argument: direct ones hold bytes at a 16-byte aligned address
    // (as the JVM's allocateDirect gives them), offset bytes into that storage.
    jobject callerDirectBuffer(std::size_t bytes, std::size_t offset = 0);
    jobject callerHeapBuffer();
    // The first 32-bit word of a direct buffer, as the library sees it.
    std::int32_t* bufferWord(jobject buffer);

    std::vector<double> doubles(jarray array) const;
    std::vector<jint> ints(jarray array) const;

    // --- the host -------------------------------------------------------------------------
    // randomNumber's value for the draw with this 0-based number.
    std::function<double(long draw)> randomStream = [](long) { return 0.0; };
    // evaluateGeneration's reply: one fitness value per design of the batch. Without one,
    // every design of variableCount doubles is worth 0.
    std::function<std::vector<double>(const std::vector<double>& batch)> objective;
    int variableCount = 1;
    bool recordCalls = true;  // off for runs of millions of draws
    Plan plan;

    // --- what happened --------------------------------------------------------------------
    std::vector<HostCall> calls;
    long draws = 0;
    int evaluations = 0;
    int newDoubleArrays = 0;
    int elementRequests = 0;
    int findClasses = 0;
    int bufferLookups = 0;  // GetDirectBufferAddress calls
    std::optional<PendingException> pending;
    int exceptionsThrown = 0;  // by the host or by the library, over the fake's whole life
    std::vector<std::string> violations;  // misuse of the JNI, in the words of the fake
    std::atomic<int> offThreadCalls{0};   // JNI functions called on another thread than the fake's
    std::vector<Borrow> borrows;

    // Local references that the library created and has not deleted.
    std::vector<jobject> liveLocalRefs() const;
    // The most local references alive at once; the JNI guarantees room for 16 without
    // EnsureLocalCapacity.
    int peakLocalRefs = 0;

    // Internal: the JNI functions work on these.
    struct Object;
    Object* resolve(jobject ref, const char* function);
    jobject newLocal(std::unique_ptr<Object> object);
    void deleteLocal(jobject ref);
    void violation(std::string what) { violations.push_back(std::move(what)); }
    void guardPending(const char* function);
    void raise(const std::string& className, const std::string& message);
    jdouble* borrowDoubles(jdoubleArray array);
    jint* borrowInts(jintArray array);
    void release(jarray array, void* elements, jint mode, const char* function);

    static constexpr std::uintptr_t randomNumberId = 0x1000;
    static constexpr std::uintptr_t evaluateGenerationId = 0x2000;

private:
    struct EnvBlock {
        JNIEnv env;
        FakeJni* owner;
    };
    struct Loan {
        std::unique_ptr<std::uint8_t[]> copy;
        std::size_t bytes;
        std::size_t borrow;  // index into borrows
    };

    jobject add(std::unique_ptr<Object> object, bool local);
    void* lendElements(jarray array, bool intArray, const char* function);

    EnvBlock block_;
    std::thread::id thread_ = std::this_thread::get_id();
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Object>> objects_;
    std::unordered_map<const void*, Loan> loans_;  // elements handed out and not yet released
    jobject host_;
    int liveLocals_ = 0;

    friend FakeJni& owner(JNIEnv* env);
};

}  // namespace fake
