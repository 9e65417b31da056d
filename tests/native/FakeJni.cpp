/*
 * Stands in for a JVM: a function table whose entries work on objects held by a FakeJni, so that
 * native code runs in a plain test process. An entry finds its FakeJni through the env pointer,
 * looks handles up in the object table and notes misuse as a violation instead of stopping the
 * process. Counters numbering the calls are compared with the plan to make a chosen call fail.
 * Array elements are lent as copies: the live ones sit in loans_, while borrows keeps the history
 * for checks after the call.
 */
#include "FakeJni.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <thread>

namespace fake {

// One struct serves every kind, and only the fields of its kind carry meaning: className for a
// class, doubles or ints for an array, and the last three for a direct buffer. A heap buffer uses
// none of them.
struct FakeJni::Object {
    enum class Kind { Host, Class, DoubleArray, IntArray, DirectBuffer, HeapBuffer };
    Kind kind;
    bool local = false;  // created by a JNI call during the native call, not by the test
    std::string className;
    std::vector<double> doubles;
    std::vector<jint> ints;
    // Elements of this type align the start of the memory for any scalar, so offset alone decides
    // the buffer's alignment: 0 suits a 32-bit word, 2 does not.
    std::vector<std::max_align_t> storage;  // a direct buffer's memory
    std::size_t offset = 0;                 // where the buffer starts in it
    std::size_t capacity = 0;
};

using Object = FakeJni::Object;

namespace {

// A handle is the object's id times 16, not an address: id 3 becomes 0x30 and shifts back to 3. It
// must only be looked up, never dereferenced, and id 0 would be indistinguishable from null.
std::uint64_t idOf(jobject ref) { return reinterpret_cast<std::uintptr_t>(ref) >> 4; }
jobject refOf(std::uint64_t id) { return reinterpret_cast<jobject>(static_cast<std::uintptr_t>(id << 4)); }

std::unique_ptr<Object> make(Object::Kind kind) {
    auto object = std::make_unique<Object>();
    object->kind = kind;
    return object;
}

}  // namespace

// The table's functions all come through here, directly or by way of their va_list form, so the
// thread check covers each of them.
FakeJni& owner(JNIEnv* env) {
    // env is the first member of the standard-layout EnvBlock.
    FakeJni& fake = *reinterpret_cast<FakeJni::EnvBlock*>(env)->owner;
    // A JNIEnv is valid only on its own thread.
    if (std::this_thread::get_id() != fake.thread_) fake.offThreadCalls.fetch_add(1);
    return fake;
}

namespace {

// --- the JNI functions ------------------------------------------------------------------

jclass JNICALL findClass(JNIEnv* env, const char* name) {
    FakeJni& jni = owner(env);
    jni.guardPending("FindClass");
    // The counter rises before the comparison, so the plan counts from 1 and a value of 0 matches
    // no call.
    if (++jni.findClasses == jni.plan.failFindClassAt) {
        jni.raise("java/lang/OutOfMemoryError", "Java heap space");
        return nullptr;
    }
    // Any name yields a class, and each lookup makes a new local reference that the library has to
    // delete.
    auto type = make(Object::Kind::Class);
    type->className = name;
    return static_cast<jclass>(jni.newLocal(std::move(type)));
}

jint JNICALL throwNew(JNIEnv* env, jclass type, const char* message) {
    FakeJni& jni = owner(env);
    jni.guardPending("ThrowNew");
    Object* object = jni.resolve(type, "ThrowNew");
    // A null or deleted handle has already been noted by resolve and is noted a second time here.
    // No exception becomes pending in that case.
    if (!object || object->kind != Object::Kind::Class) {
        jni.violation("ThrowNew with something that is not a class");
        return -1;
    }
    jni.raise(object->className, message ? message : "");
    return 0;
}

// No guardPending here: the JNI allows this call while an exception is pending, as it does
// DeleteLocalRef and the Release functions.
jboolean JNICALL exceptionCheck(JNIEnv* env) { return owner(env).pending ? JNI_TRUE : JNI_FALSE; }

void JNICALL deleteLocalRef(JNIEnv* env, jobject ref) { owner(env).deleteLocal(ref); }

jclass JNICALL getObjectClass(JNIEnv* env, jobject ref) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetObjectClass");
    Object* object = jni.resolve(ref, "GetObjectClass");
    if (!object) return nullptr;
    // Noted but not refused: the caller still receives the host's class, so the run goes on and
    // later misuse is recorded too.
    if (object->kind != Object::Kind::Host) jni.violation("GetObjectClass of something other than the host");
    auto type = make(Object::Kind::Class);
    type->className = hostClassName;
    return static_cast<jclass>(jni.newLocal(std::move(type)));
}

jmethodID JNICALL getMethodID(JNIEnv* env, jclass type, const char* name, const char* signature) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetMethodID");
    Object* object = jni.resolve(type, "GetMethodID");
    if (!object || object->kind != Object::Kind::Class || object->className != hostClassName) {
        jni.violation("GetMethodID on something other than the host's class");
        return nullptr;
    }
    // Name and signature are compared as one string, so the right name with a wrong signature ends
    // in NoSuchMethodError, just like a method the plan hides.
    const std::string method = std::string(name) + std::string(signature);
    if (method == "randomNumber()D" && !jni.plan.noRandomNumber)
        return reinterpret_cast<jmethodID>(FakeJni::randomNumberId);
    if (method == "evaluateGeneration([D)[D" && !jni.plan.noEvaluateGeneration)
        return reinterpret_cast<jmethodID>(FakeJni::evaluateGenerationId);
    jni.raise("java/lang/NoSuchMethodError", name);
    return nullptr;
}

// The C++ JNIEnv members forward the variadic calls to the va_list forms, so both exist.
jdouble JNICALL callDoubleMethodV(JNIEnv* env, jobject ref, jmethodID method, va_list) {
    FakeJni& jni = owner(env);
    jni.guardPending("CallDoubleMethod");
    Object* object = jni.resolve(ref, "CallDoubleMethod");
    // Method ids are fixed numbers rather than pointers, so an id is checked by its integer value.
    if (!object || object->kind != Object::Kind::Host ||
        reinterpret_cast<std::uintptr_t>(method) != FakeJni::randomNumberId) {
        jni.violation("CallDoubleMethod of something other than the host's randomNumber");
        return 0.0;
    }
    // draw counts from 0 for the random stream, while the plan counts from 1: throwAtDraw 1 fails
    // the draw with index 0.
    const long draw = jni.draws++;
    if (jni.plan.throwAtDraw == draw + 1) {
        // The failing draw is recorded as well, with the value 0.0, so the call list ends with the
        // call that threw. The random stream is not asked for it.
        if (jni.recordCalls) jni.calls.push_back({HostCall::Kind::RandomNumber, 0.0, {}, {}});
        jni.raise(hostFailureClass, "randomNumber failed at draw " + std::to_string(draw + 1));
        return 0.0;
    }
    const double value = jni.randomStream(draw);
    if (jni.recordCalls) jni.calls.push_back({HostCall::Kind::RandomNumber, value, {}, {}});
    return value;
}

// Reached only by a call straight through the table; it packs the arguments and leaves all the
// work to the va_list form.
jdouble JNICALL callDoubleMethod(JNIEnv* env, jobject ref, jmethodID method, ...) {
    va_list arguments;
    va_start(arguments, method);
    const jdouble value = callDoubleMethodV(env, ref, method, arguments);
    va_end(arguments);
    return value;
}

jobject JNICALL callObjectMethodV(JNIEnv* env, jobject ref, jmethodID method, va_list arguments) {
    FakeJni& jni = owner(env);
    jni.guardPending("CallObjectMethod");
    Object* object = jni.resolve(ref, "CallObjectMethod");
    if (!object || object->kind != Object::Kind::Host ||
        reinterpret_cast<std::uintptr_t>(method) != FakeJni::evaluateGenerationId) {
        jni.violation("CallObjectMethod of something other than the host's evaluateGeneration");
        return nullptr;
    }
    // evaluateGeneration takes a single array, so exactly one argument is read from the list.
    jobject designsRef = va_arg(arguments, jobject);
    Object* designs = jni.resolve(designsRef, "CallObjectMethod");
    if (!designs || designs->kind != Object::Kind::DoubleArray) {
        jni.violation("evaluateGeneration called without a double array");
        return nullptr;
    }

    const int evaluation = ++jni.evaluations;
    // The batch is copied into the record, so the library may reuse or delete its array without
    // changing what was logged.
    HostCall call{HostCall::Kind::EvaluateGeneration, 0.0, designs->doubles, {}};
    if (jni.plan.throwAtEvaluation == evaluation) {
        if (jni.recordCalls) jni.calls.push_back(std::move(call));
        jni.raise(hostFailureClass, "evaluateGeneration failed at evaluation " + std::to_string(evaluation));
        return nullptr;
    }
    // A null reply with no exception pending, which a check for exceptions alone would miss.
    if (jni.plan.nullFitnessAt == evaluation) {
        if (jni.recordCalls) jni.calls.push_back(std::move(call));
        return nullptr;
    }
    std::vector<double> fitness;
    // Without an objective each design scores zero: a batch of 8 values with 2 variables gives 4
    // zeros. variableCount must therefore not be 0.
    if (jni.objective)
        fitness = jni.objective(call.batch);
    else
        fitness.assign(call.batch.size() / static_cast<std::size_t>(jni.variableCount), 0.0);
    // Shortened before it is recorded, so the log shows the fitness the library actually receives.
    if (jni.plan.shortFitnessAt == evaluation && !fitness.empty()) fitness.pop_back();
    // Copied here because the values are moved into the reply array below.
    call.fitness = fitness;
    if (jni.recordCalls) jni.calls.push_back(std::move(call));
    auto reply = make(Object::Kind::DoubleArray);
    reply->doubles = std::move(fitness);
    return jni.newLocal(std::move(reply));
}

jobject JNICALL callObjectMethod(JNIEnv* env, jobject ref, jmethodID method, ...) {
    va_list arguments;
    va_start(arguments, method);
    jobject result = callObjectMethodV(env, ref, method, arguments);
    va_end(arguments);
    return result;
}

jsize JNICALL getArrayLength(JNIEnv* env, jarray array) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetArrayLength");
    Object* object = jni.resolve(array, "GetArrayLength");
    if (!object) return 0;
    if (object->kind == Object::Kind::DoubleArray) return static_cast<jsize>(object->doubles.size());
    if (object->kind == Object::Kind::IntArray) return static_cast<jsize>(object->ints.size());
    jni.violation("GetArrayLength of something that is not an array");
    return 0;
}

jdoubleArray JNICALL newDoubleArray(JNIEnv* env, jsize length) {
    FakeJni& jni = owner(env);
    jni.guardPending("NewDoubleArray");
    // Requests with a negative length are counted too, so the plan's number refers to every call
    // of this function.
    const int call = ++jni.newDoubleArrays;
    if (length < 0) {
        jni.violation("NewDoubleArray with a negative length");
        jni.raise("java/lang/NegativeArraySizeException", std::to_string(length));
        return nullptr;
    }
    if (jni.plan.failNewDoubleArrayAt == call) {
        // With newDoubleArrayRaises off, the caller gets null and nothing pending, so only a null
        // check reveals the failure.
        if (jni.plan.newDoubleArrayRaises) jni.raise("java/lang/OutOfMemoryError", "Java heap space");
        return nullptr;
    }
    auto array = make(Object::Kind::DoubleArray);
    // New Java arrays hold zeros, and so does this one.
    array->doubles.assign(static_cast<std::size_t>(length), 0.0);
    return static_cast<jdoubleArray>(jni.newLocal(std::move(array)));
}

// Region access is bounds-checked as the JVM does: a pending ArrayIndexOutOfBoundsException.
bool regionFits(FakeJni& jni, Object* object, jsize start, jsize length, const char* function) {
    if (!object || object->kind != Object::Kind::DoubleArray) {
        jni.violation(std::string(function) + " of something that is not a double array");
        return false;
    }
    // The signs are tested first and the sum is formed in size_t, so a large start cannot wrap
    // around as an int. For an array of 4, start 3 with length 2 is rejected, while start 4 with
    // length 0 is accepted.
    if (start < 0 || length < 0 || static_cast<std::size_t>(start) + length > object->doubles.size()) {
        jni.violation(std::string(function) + " outside the array");
        jni.raise("java/lang/ArrayIndexOutOfBoundsException", function);
        return false;
    }
    return true;
}

void JNICALL setDoubleArrayRegion(JNIEnv* env, jdoubleArray array, jsize start, jsize length,
                                  const jdouble* values) {
    FakeJni& jni = owner(env);
    jni.guardPending("SetDoubleArrayRegion");
    Object* object = jni.resolve(array, "SetDoubleArrayRegion");
    if (!regionFits(jni, object, start, length, "SetDoubleArrayRegion")) return;
    // The write is reported but still carried out, so a later comparison of the caller's array
    // shows it as well.
    if (!object->local) jni.violation("SetDoubleArrayRegion writes into an array of the caller");
    // An empty region skips memcpy, whose pointers must be valid even for zero bytes, and an empty
    // vector's data() may be null.
    if (length > 0) std::memcpy(object->doubles.data() + start, values, sizeof(double) * length);
}

void JNICALL getDoubleArrayRegion(JNIEnv* env, jdoubleArray array, jsize start, jsize length, jdouble* values) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetDoubleArrayRegion");
    Object* object = jni.resolve(array, "GetDoubleArrayRegion");
    if (!regionFits(jni, object, start, length, "GetDoubleArrayRegion")) return;
    if (length > 0) std::memcpy(values, object->doubles.data() + start, sizeof(double) * length);
}

jdouble* JNICALL getDoubleArrayElements(JNIEnv* env, jdoubleArray array, jboolean* isCopy) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetDoubleArrayElements");
    // Always reported as a copy, which lendElements does make: writes reach the array only through
    // a release that copies back.
    if (isCopy) *isCopy = JNI_TRUE;
    return jni.borrowDoubles(array);
}

jint* JNICALL getIntArrayElements(JNIEnv* env, jintArray array, jboolean* isCopy) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetIntArrayElements");
    if (isCopy) *isCopy = JNI_TRUE;
    return jni.borrowInts(array);
}

void JNICALL releaseDoubleArrayElements(JNIEnv* env, jdoubleArray array, jdouble* elements, jint mode) {
    owner(env).release(array, elements, mode, "ReleaseDoubleArrayElements");
}

void JNICALL releaseIntArrayElements(JNIEnv* env, jintArray array, jint* elements, jint mode) {
    owner(env).release(array, elements, mode, "ReleaseIntArrayElements");
}

void* JNICALL getDirectBufferAddress(JNIEnv* env, jobject buffer) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetDirectBufferAddress");
    // Counted before the handle is checked, so failed lookups are included.
    ++jni.bufferLookups;
    Object* object = jni.resolve(buffer, "GetDirectBufferAddress");
    // A heap buffer has no native address and gives null, as in a JVM. No exception is raised, so
    // the caller has to test the pointer.
    if (!object || object->kind != Object::Kind::DirectBuffer) return nullptr;
    return reinterpret_cast<std::uint8_t*>(object->storage.data()) + object->offset;
}

jlong JNICALL getDirectBufferCapacity(JNIEnv* env, jobject buffer) {
    FakeJni& jni = owner(env);
    jni.guardPending("GetDirectBufferCapacity");
    Object* object = jni.resolve(buffer, "GetDirectBufferCapacity");
    // -1 is the JNI's answer for an object that is not a direct buffer.
    if (!object || object->kind != Object::Kind::DirectBuffer) return -1;
    return static_cast<jlong>(object->capacity);
}

const JNINativeInterface_& functionTable() {
    // One constant table serves all fakes, on whatever thread they run, because the state lives
    // behind the env pointer. C++ makes the first initialisation thread-safe.
    static const JNINativeInterface_ table = [] {
        // Entries not set below stay null, so library code that starts using another JNI function
        // crashes at the call until the function is added here.
        JNINativeInterface_ t{};
        t.FindClass = findClass;
        t.ThrowNew = throwNew;
        t.ExceptionCheck = exceptionCheck;
        t.DeleteLocalRef = deleteLocalRef;
        t.GetObjectClass = getObjectClass;
        t.GetMethodID = getMethodID;
        t.CallDoubleMethod = callDoubleMethod;
        t.CallDoubleMethodV = callDoubleMethodV;
        t.CallObjectMethod = callObjectMethod;
        t.CallObjectMethodV = callObjectMethodV;
        t.GetArrayLength = getArrayLength;
        t.NewDoubleArray = newDoubleArray;
        t.SetDoubleArrayRegion = setDoubleArrayRegion;
        t.GetDoubleArrayRegion = getDoubleArrayRegion;
        t.GetDoubleArrayElements = getDoubleArrayElements;
        t.GetIntArrayElements = getIntArrayElements;
        t.ReleaseDoubleArrayElements = releaseDoubleArrayElements;
        t.ReleaseIntArrayElements = releaseIntArrayElements;
        t.GetDirectBufferAddress = getDirectBufferAddress;
        t.GetDirectBufferCapacity = getDirectBufferCapacity;
        return t;
    }();
    return table;
}

}  // namespace

// --- the fake's own bookkeeping -----------------------------------------------------------

FakeJni::FakeJni() {
    block_.env.functions = &functionTable();
    // The block stores this object's address, so a fake must stay where it was constructed while
    // its env is in use.
    block_.owner = this;
    // Added as non-local, so the host is never listed as a leftover reference and deleting it is a
    // violation.
    host_ = add(make(Object::Kind::Host), false);
}

// Defined here because destroying the object table needs the complete Object type, which only this
// source has.
FakeJni::~FakeJni() = default;

jobject FakeJni::add(std::unique_ptr<Object> object, bool local) {
    object->local = local;
    // Ids are not reused, so the handle of a deleted object stays unknown and resolve can report
    // its later use.
    const std::uint64_t id = nextId_++;
    objects_.emplace(id, std::move(object));
    // The peak rises only when a new local exceeds it, and deletions leave it alone.
    if (local && ++liveLocals_ > peakLocalRefs) peakLocalRefs = liveLocals_;
    return refOf(id);
}

jobject FakeJni::newLocal(std::unique_ptr<Object> object) { return add(std::move(object), true); }

// The array belongs to the caller: it holds a copy of the values, is not counted as a local
// reference and outlasts the native call.
jdoubleArray FakeJni::callerDoubles(const std::vector<double>& values) {
    auto array = make(Object::Kind::DoubleArray);
    array->doubles = values;
    return static_cast<jdoubleArray>(add(std::move(array), false));
}

jintArray FakeJni::callerInts(const std::vector<jint>& values) {
    auto array = make(Object::Kind::IntArray);
    array->ints = values;
    return static_cast<jintArray>(add(std::move(array), false));
}

jobject FakeJni::callerDirectBuffer(std::size_t bytes, std::size_t offset) {
    auto buffer = make(Object::Kind::DirectBuffer);
    // The division rounds down and the added word makes up for it, so even an empty buffer has
    // memory. With 16-byte words, offset 2 and 4 bytes give 6 / 16 + 1 = 1 word.
    const std::size_t words = (offset + bytes) / sizeof(std::max_align_t) + 1;
    buffer->storage.assign(words, std::max_align_t{});
    // Clears the bytes themselves, since max_align_t may contain padding that value initialisation
    // need not set.
    std::memset(buffer->storage.data(), 0, words * sizeof(std::max_align_t));
    buffer->offset = offset;
    buffer->capacity = bytes;
    return add(std::move(buffer), false);
}

jobject FakeJni::callerHeapBuffer() { return add(make(Object::Kind::HeapBuffer), false); }

// The handle must be a live direct buffer of at least four bytes. The pointer leads into the
// buffer's own storage, so a test and the library see the same word.
std::int32_t* FakeJni::bufferWord(jobject buffer) {
    Object* object = resolve(buffer, "bufferWord");
    return reinterpret_cast<std::int32_t*>(reinterpret_cast<std::uint8_t*>(object->storage.data()) + object->offset);
}

// Returns null after noting a violation, so callers only have to stop. The pointer is borrowed: it
// survives growth of the table but not deletion of the object.
Object* FakeJni::resolve(jobject ref, const char* function) {
    if (!ref) {
        violation(std::string(function) + " with a null reference");
        return nullptr;
    }
    const auto found = objects_.find(idOf(ref));
    if (found == objects_.end()) {
        violation(std::string(function) + " with a deleted or unknown reference");
        return nullptr;
    }
    return found->second.get();
}

void FakeJni::deleteLocal(jobject ref) {
    Object* object = resolve(ref, "DeleteLocalRef");
    if (!object) return;
    if (!object->local) {
        violation("DeleteLocalRef of a reference the library did not create");
        return;
    }
    // Frees the object and its contents at once, so an Object pointer obtained earlier must not be
    // used after this.
    objects_.erase(idOf(ref));
    --liveLocals_;
}

std::vector<jobject> FakeJni::liveLocalRefs() const {
    std::vector<jobject> live;
    for (const auto& [id, object] : objects_)
        if (object->local) live.push_back(refOf(id));
    return live;
}

// Unlike resolve, this notes no violation, so checks can read arrays freely after a call. An
// unknown handle and an empty array both give an empty vector.
std::vector<double> FakeJni::doubles(jarray array) const {
    const auto found = objects_.find(idOf(array));
    return found == objects_.end() ? std::vector<double>{} : found->second->doubles;
}

std::vector<jint> FakeJni::ints(jarray array) const {
    const auto found = objects_.find(idOf(array));
    return found == objects_.end() ? std::vector<jint>{} : found->second->ints;
}

// Only takes note; the function that asked carries on as if nothing were pending.
void FakeJni::guardPending(const char* function) {
    if (pending) violation(std::string(function) + " called with " + pending->className + " pending");
}

void FakeJni::raise(const std::string& className, const std::string& message) {
    if (pending) violation("a second exception (" + className + ") raised over " + pending->className);
    // The newer exception replaces the pending one, and the counter below includes both.
    pending = PendingException{className, message};
    ++exceptionsThrown;
}

// Both element kinds are lent the same way: a copy of exactly the array's size, freed at
// release, so reads past the end or after the release are the sanitizers' to find.
void* FakeJni::lendElements(jarray array, bool intArray, const char* function) {
    // Double and int requests share one counter, so after two double arrays an int array is
    // request 3 for failElementsAt.
    const int request = ++elementRequests;
    Object* object = resolve(array, function);
    const auto kind = intArray ? Object::Kind::IntArray : Object::Kind::DoubleArray;
    if (!object || object->kind != kind) {
        violation(std::string(function) + " of something that is not " + (intArray ? "an int" : "a double") +
                  " array");
        return nullptr;
    }
    if (plan.failElementsAt == request) {
        // With elementsRaise off, the failure is a bare null without a pending exception.
        if (plan.elementsRaise) raise("java/lang/OutOfMemoryError", "Java heap space");
        return nullptr;
    }
    const void* values = intArray ? static_cast<const void*>(object->ints.data()) : object->doubles.data();
    const std::size_t bytes = intArray ? sizeof(jint) * object->ints.size() : sizeof(double) * object->doubles.size();
    // An empty array still gets one byte, so its pointer is not null, which would read as a
    // failure, and can serve as a key in loans_.
    auto copy = std::make_unique<std::uint8_t[]>(bytes == 0 ? 1 : bytes);
    if (bytes) std::memcpy(copy.get(), values, bytes);
    void* elements = copy.get();
    borrows.push_back({array, !object->local});
    // The loan keeps an index into borrows, not a pointer, because the vector may move its
    // elements as it grows. The entry has just been appended, hence size() - 1.
    loans_.emplace(elements, Loan{std::move(copy), bytes, borrows.size() - 1});
    return elements;
}

jdouble* FakeJni::borrowDoubles(jdoubleArray array) {
    return static_cast<jdouble*>(lendElements(array, false, "GetDoubleArrayElements"));
}

jint* FakeJni::borrowInts(jintArray array) {
    return static_cast<jint*>(lendElements(array, true, "GetIntArrayElements"));
}

void FakeJni::release(jarray array, void* elements, jint mode, const char* function) {
    // Loans are found by element address. A finished release removes the entry, so releasing the
    // same elements again lands in the violation below.
    const auto found = loans_.find(elements);
    if (found == loans_.end()) {
        violation(std::string(function) + " of elements that are not on loan");
        return;
    }
    // The history entry outlives the loan, so the number and mode of releases can be checked after
    // the memory is gone.
    Borrow& borrow = borrows[found->second.borrow];
    if (borrow.array != array) violation(std::string(function) + " with another array than the elements' own");
    Object* object = resolve(array, function);
    ++borrow.releases;
    borrow.mode = mode;
    if (!object) return;
    void* content = object->kind == Object::Kind::DoubleArray ? static_cast<void*>(object->doubles.data())
                                                               : static_cast<void*>(object->ints.data());
    const std::size_t bytes = found->second.bytes;
    // Compared before any copying back, which would make both sides equal. A write that stores the
    // value already there goes unnoticed.
    const bool written = bytes && std::memcmp(content, elements, bytes) != 0;
    // Both modes copy the elements into the array; they differ only in whether the loan ends.
    if (mode == 0 || mode == JNI_COMMIT) {
        if (bytes) std::memcpy(content, elements, bytes);
    } else if (mode == JNI_ABORT) {
        borrow.writtenThenAborted = written;
    } else {
        violation(std::string(function) + " with an unknown mode");
    }
    // JNI_COMMIT leaves the elements in the library's hands, so a further release has to follow.
    // Otherwise erasing the loan frees the copy, and neither found nor elements may be used
    // afterwards.
    if (mode != JNI_COMMIT) loans_.erase(found);
}

}  // namespace fake
