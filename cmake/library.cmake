# The engine and the shared library libozv-miga.so, for every project that builds the library
# itself: this one, and cmake/library/ which builds it for another target. Include it after
# cmake/project.cmake and cmake/sources.cmake, with OZV_JNI_INCLUDES naming jni.h's directories.

# The engine on its own, over its own host interface: compiled without the JDK's headers, so
# that nothing below jni/ can include <jni.h>.
find_package(Threads REQUIRED)
add_library(ozv-miga-engine STATIC ${OZV_ENGINE_SOURCES})
target_include_directories(ozv-miga-engine PUBLIC ${OZV_SOURCE_ROOT})
target_link_libraries(ozv-miga-engine PUBLIC Threads::Threads)
target_compile_options(ozv-miga-engine PRIVATE ${OZV_MIGA_FLAGS})
set_target_properties(ozv-miga-engine PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# random/ lies below mga/ and knows nothing of it: its headers compile with nothing of the
# project's but random/ itself on the include path.
file(GLOB OZV_RANDOM_HEADERS CONFIGURE_DEPENDS ${OZV_SOURCE_ROOT}/random/*.h)
set(OZV_RANDOM_ONLY ${CMAKE_CURRENT_BINARY_DIR}/layers/random-only)
file(MAKE_DIRECTORY ${OZV_RANDOM_ONLY})
file(CREATE_LINK ${OZV_SOURCE_ROOT}/random ${OZV_RANDOM_ONLY}/random SYMBOLIC)
set(OZV_RANDOM_INCLUDES "")
foreach(header IN LISTS OZV_RANDOM_HEADERS)
  get_filename_component(name ${header} NAME)
  string(APPEND OZV_RANDOM_INCLUDES "#include \"random/${name}\"\n")
endforeach()
file(CONFIGURE OUTPUT ${OZV_RANDOM_ONLY}/everything.cpp CONTENT "${OZV_RANDOM_INCLUDES}")
add_library(ozv-miga-random-layer OBJECT ${OZV_RANDOM_ONLY}/everything.cpp)
target_include_directories(ozv-miga-random-layer PRIVATE ${OZV_RANDOM_ONLY})
target_compile_options(ozv-miga-random-layer PRIVATE ${OZV_MIGA_FLAGS})
add_dependencies(ozv-miga-engine ozv-miga-random-layer)

add_library(ozv-miga SHARED ${OZV_JNI_SOURCES})
target_include_directories(ozv-miga PRIVATE ${OZV_JNI_INCLUDES})
target_compile_options(ozv-miga PRIVATE ${OZV_MIGA_FLAGS})
target_link_libraries(ozv-miga PRIVATE ozv-miga-engine)
set_target_properties(ozv-miga PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${OZV_SOURCE_ROOT}/jni/exports.map)
# The version script keeps the standard library's template instantiations out of the
# dynamic symbol table too: only the four native methods are exported.
target_link_options(ozv-miga PRIVATE
  -Wl,--version-script=${OZV_SOURCE_ROOT}/jni/exports.map -Wl,--no-undefined)

