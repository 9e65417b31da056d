# The engine and the shared library libozv-miga.so, for every project that builds the library
# itself: this one, and cmake/library/ which builds it for another target. Include it after
# cmake/project.cmake and cmake/sources.cmake, with OZV_JNI_INCLUDES naming jni.h's directories.

# The engine on its own, over its own host interface: compiled without the JDK's headers, so
# that nothing below jni/ can include <jni.h>.
add_library(ozv-miga-engine STATIC ${OZV_ENGINE_SOURCES})
target_include_directories(ozv-miga-engine PUBLIC ${OZV_SOURCE_ROOT})
target_compile_options(ozv-miga-engine PRIVATE ${OZV_MIGA_FLAGS})
set_target_properties(ozv-miga-engine PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(ozv-miga SHARED ${OZV_JNI_SOURCES})
target_include_directories(ozv-miga PRIVATE ${OZV_JNI_INCLUDES})
target_compile_options(ozv-miga PRIVATE ${OZV_MIGA_FLAGS})
target_link_libraries(ozv-miga PRIVATE ozv-miga-engine)
set_target_properties(ozv-miga PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${OZV_SOURCE_ROOT}/jni/exports.map)
# The version script keeps the standard library's template instantiations out of the
# dynamic symbol table too: only the three native methods are exported.
target_link_options(ozv-miga PRIVATE
  -Wl,--version-script=${OZV_SOURCE_ROOT}/jni/exports.map -Wl,--no-undefined)

