# The library's sources, in one place for every build that compiles them: the shared
# library, the sanitized native tests and the builds with other compilers or targets.
# Paths are absolute, so any CMake project may include this file.
get_filename_component(OZV_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The engine: the optimiser and its random source. No JNI below this line.
# The optimiser is a template on its host's type, defined in mga/*.ipp; engine.cpp
# instantiates it for the host interface.
set(OZV_ENGINE_SOURCES
  ${OZV_SOURCE_ROOT}/mga/engine.cpp
  ${OZV_SOURCE_ROOT}/mga/checkRunArguments.cpp
  ${OZV_SOURCE_ROOT}/mga/javaText.cpp
  ${OZV_SOURCE_ROOT}/mga/memoryFit.cpp
  ${OZV_SOURCE_ROOT}/mga/ThreadBudget.cpp
  ${OZV_SOURCE_ROOT}/mga/Waitable.cpp
  ${OZV_SOURCE_ROOT}/mga/WorkerTeam.cpp)

# The boundary: the native methods and the bridge to the host's callbacks.
set(OZV_JNI_SOURCES
  ${OZV_SOURCE_ROOT}/jni/entry.cpp
  ${OZV_SOURCE_ROOT}/jni/HostBridge.cpp)

set(OZV_MIGA_SOURCES ${OZV_JNI_SOURCES} ${OZV_ENGINE_SOURCES})
