# Fails unless the library's dynamic symbol table defines exactly the four native methods.
# NM names the target's nm for a library built for another platform.
if(NOT NM)
  set(NM nm)
endif()
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected
  Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGA
  Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeeded
  Java_com_zelkorant_plugin_optimization_miga_MIGA_executeMIGASeededParallel
  Java_com_zelkorant_plugin_optimization_miga_MIGA_initialize)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols: ${names}; expected exactly: ${expected}")
endif()
message(STATUS "exported: ${names}")
