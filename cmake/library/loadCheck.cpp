// Loads libozv-miga.so the way a JVM does (dlopen with every symbol bound at once) and looks up
// its native methods: on the library's own target, under qemu-user for a cross build, this
// shows that the copy in the kit's jar links against that target's C and C++ libraries.
#include <dlfcn.h>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
        return 1;
    }
    const char* methods[] = {"Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGA",
                             "Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeeded",
                             "Java_com_zelkorant_plugin_optimization_miga_MIGA_initialize"};
    for (const char* method : methods) {
        if (dlsym(library, method) == nullptr) {
            std::fprintf(stderr, "%s not found: %s\n", method, dlerror());
            return 1;
        }
        std::printf("found %s\n", method);
    }
    return dlclose(library) == 0 ? 0 : 1;
}
