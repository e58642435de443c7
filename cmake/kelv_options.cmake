# Build options and the flags every target of the project shares.

option(KELV_FUZZ "Build the libFuzzer targets (clang)" OFF)
option(KELV_BENCH "Build the benchmarks" OFF)
set(KELV_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined | thread | empty")

set(KELV_MODULE_OUTPUT_DIR "${CMAKE_BINARY_DIR}/modules")
set(KELV_TOOL_OUTPUT_DIR "${CMAKE_BINARY_DIR}/bin")

add_compile_options(
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion
  # Paths in debug information and __FILE__ do not depend on where the tree
  # or the build directory lies, so that builds are reproducible.
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
  "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")

if(KELV_SANITIZE)
  add_compile_options(-fsanitize=${KELV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KELV_SANITIZE})
endif()
