# What every project that compiles the library shares: the language level, the default build
# type and the library's warning and floating-point flags. Include it after project().
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()
# Plain IEEE double arithmetic, one rounding per operation: no fused multiply-add.
set(OZV_MIGA_FLAGS -Wall -Wextra -Wpedantic -ffp-contract=off)
