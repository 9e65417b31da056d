// The JNI binding of ozv-miga-mpi.jar to the MPI C API: the few calls that the Java module's
// coordinator and workers make, each a thin translation. MPI errors are returned, not fatal, so
// each one reaches Java as an MpiException naming the call and MPI's own text.
#include <dlfcn.h>
#include <jni.h>
#include <mpi.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* exceptionClass = "com/zelkorant/plugin/optimization/miga/mpi/MpiException";

// Set by JNI_OnLoad when the MPI library could not be made global; reported by initialize.
std::string loadProblem;

void throwMpi(JNIEnv* env, const std::string& message) {
    jclass type = env->FindClass(exceptionClass);
    if (type != nullptr) env->ThrowNew(type, message.c_str());
}

// True when the call succeeded; otherwise an MpiException is pending.
bool check(JNIEnv* env, int code, const char* call) {
    if (code == MPI_SUCCESS) return true;
    char text[MPI_MAX_ERROR_STRING];
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
    throwMpi(env, std::string(call) + " failed: " + (length > 0 ? std::string(text, length) : std::to_string(code)));
    return false;
}

// A send in flight: MPI reads the buffer until the request completes, so it is a copy of its own.
struct PendingSend {
    MPI_Request request;
    void* buffer;
};

jlong post(JNIEnv* env, const void* data, int count, MPI_Datatype type, std::size_t size, int destination, int tag) {
    auto* pending = new (std::nothrow) PendingSend{MPI_REQUEST_NULL, std::malloc(size > 0 ? size : 1)};
    if (pending == nullptr || pending->buffer == nullptr) {
        if (pending != nullptr) std::free(pending->buffer);
        delete pending;
        throwMpi(env, "out of native memory for a message of " + std::to_string(size) + " bytes");
        return 0;
    }
    if (size > 0) std::memcpy(pending->buffer, data, size);
    if (!check(env, MPI_Isend(pending->buffer, count, type, destination, tag, MPI_COMM_WORLD, &pending->request),
            "MPI_Isend")) {
        std::free(pending->buffer);
        delete pending;
        return 0;
    }
    return reinterpret_cast<jlong>(pending);
}

}  // namespace

extern "C" {

// Open MPI opens its components with dlopen and expects them to find libmpi's symbols; the JVM
// loads this library, and with it libmpi, without RTLD_GLOBAL. Reopening libmpi as global here,
// before MPI_Init, makes its symbols visible to the components.
JNIEXPORT jint JNI_OnLoad(JavaVM*, void*) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&MPI_Init), &info) == 0 || info.dli_fname == nullptr) {
        loadProblem = "the MPI library's file could not be found";
    } else if (dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD) == nullptr) {
        const char* error = dlerror();
        loadProblem = std::string("the MPI library ") + info.dli_fname + " could not be made global: " +
                      (error != nullptr ? error : "unknown error");
    }
    return JNI_VERSION_1_8;
}

// Initialises MPI (at most once per process); returns the thread level MPI provides.
JNIEXPORT jint JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_initialize(JNIEnv* env, jclass) {
    if (!loadProblem.empty()) {
        throwMpi(env, loadProblem);
        return -1;
    }
    int provided = MPI_THREAD_SINGLE;
    int argc = 0;
    char** argv = nullptr;
    if (!check(env, MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided), "MPI_Init_thread")) return -1;
    if (!check(env, MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN), "MPI_Comm_set_errhandler")) return -1;
    return provided;
}

JNIEXPORT jint JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_rank(JNIEnv* env, jclass) {
    int rank = -1;
    check(env, MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank");
    return rank;
}

JNIEXPORT jint JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_size(JNIEnv* env, jclass) {
    int size = -1;
    check(env, MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size");
    return size;
}

JNIEXPORT jstring JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_processorName(JNIEnv* env, jclass) {
    char name[MPI_MAX_PROCESSOR_NAME + 1] = {};
    int length = 0;
    if (!check(env, MPI_Get_processor_name(name, &length), "MPI_Get_processor_name")) return nullptr;
    name[length < 0 ? 0 : length] = '\0';
    return env->NewStringUTF(name);
}

// Starts sending count doubles of data; returns the handle that complete() tests.
JNIEXPORT jlong JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_postDoubles(
        JNIEnv* env, jclass, jdoubleArray data, jint count, jint destination, jint tag) {
    if (count < 0 || count > env->GetArrayLength(data)) {
        throwMpi(env, "count " + std::to_string(count) + " is outside the array");
        return 0;
    }
    jdouble* elements = env->GetDoubleArrayElements(data, nullptr);
    if (elements == nullptr) return 0;
    jlong handle = post(env, elements, count, MPI_DOUBLE, sizeof(jdouble) * static_cast<std::size_t>(count),
            destination, tag);
    env->ReleaseDoubleArrayElements(data, elements, JNI_ABORT);
    return handle;
}

JNIEXPORT jlong JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_postBytes(
        JNIEnv* env, jclass, jbyteArray data, jint destination, jint tag) {
    jsize count = env->GetArrayLength(data);
    jbyte* elements = env->GetByteArrayElements(data, nullptr);
    if (elements == nullptr) return 0;
    jlong handle = post(env, elements, count, MPI_BYTE, static_cast<std::size_t>(count), destination, tag);
    env->ReleaseByteArrayElements(data, elements, JNI_ABORT);
    return handle;
}

// Whether the send has completed; a completed send's handle is freed and must not be used again.
JNIEXPORT jboolean JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_complete(
        JNIEnv* env, jclass, jlong handle) {
    auto* pending = reinterpret_cast<PendingSend*>(handle);
    int done = 0;
    bool ok = check(env, MPI_Test(&pending->request, &done, MPI_STATUS_IGNORE), "MPI_Test");
    if (ok && done == 0) return JNI_FALSE;
    std::free(pending->buffer);
    delete pending;
    return JNI_TRUE;
}

// Looks for a message from any rank without waiting: on one, fills {source, tag, bytes} and
// returns true.
JNIEXPORT jboolean JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_probe(
        JNIEnv* env, jclass, jintArray envelope) {
    if (env->GetArrayLength(envelope) < 3) {
        throwMpi(env, "the envelope needs 3 entries");
        return JNI_FALSE;
    }
    int flag = 0;
    MPI_Status status{};
    if (!check(env, MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &flag, &status), "MPI_Iprobe"))
        return JNI_FALSE;
    if (flag == 0) return JNI_FALSE;
    int bytes = 0;
    if (!check(env, MPI_Get_count(&status, MPI_BYTE, &bytes), "MPI_Get_count")) return JNI_FALSE;
    jint values[3] = {status.MPI_SOURCE, status.MPI_TAG, bytes};
    env->SetIntArrayRegion(envelope, 0, 3, values);
    return JNI_TRUE;
}

// Receives the probed message of source and tag: doubles into data, which has room for it.
JNIEXPORT void JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_receiveDoubles(
        JNIEnv* env, jclass, jdoubleArray data, jint count, jint source, jint tag) {
    if (count < 0 || count > env->GetArrayLength(data)) {
        throwMpi(env, "count " + std::to_string(count) + " is outside the array");
        return;
    }
    jdouble* elements = env->GetDoubleArrayElements(data, nullptr);
    if (elements == nullptr) return;
    int code = MPI_Recv(elements, count, MPI_DOUBLE, source, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    env->ReleaseDoubleArrayElements(data, elements, code == MPI_SUCCESS ? 0 : JNI_ABORT);
    check(env, code, "MPI_Recv");
}

JNIEXPORT void JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_receiveBytes(
        JNIEnv* env, jclass, jbyteArray data, jint source, jint tag) {
    jsize count = env->GetArrayLength(data);
    jbyte* elements = env->GetByteArrayElements(data, nullptr);
    if (elements == nullptr) return;
    int code = MPI_Recv(elements, count, MPI_BYTE, source, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    env->ReleaseByteArrayElements(data, elements, code == MPI_SUCCESS ? 0 : JNI_ABORT);
    check(env, code, "MPI_Recv");
}

// Ends every rank of the job with the given status; does not return when MPI does its job.
JNIEXPORT void JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_abort(JNIEnv* env, jclass, jint status) {
    check(env, MPI_Abort(MPI_COMM_WORLD, status), "MPI_Abort");
}

JNIEXPORT void JNICALL Java_com_zelkorant_plugin_optimization_miga_mpi_Binding_finish(JNIEnv* env, jclass) {
    check(env, MPI_Finalize(), "MPI_Finalize");
}

}  // extern "C"
