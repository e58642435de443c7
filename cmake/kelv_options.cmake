# Build options and the flags the project's targets share.
#
# Sanitizers are chosen by the presets (asan, tsan, fuzz), which put them in
# CMAKE_<LANG>_FLAGS and the linker flags; warnings come with the INTERFACE
# target kelv_warnings, which every target of the project links, and
# CMAKE_COMPILE_WARNING_AS_ERROR (on in the presets) makes them errors.

option(KELV_FUZZ "Build the libFuzzer targets (clang)" OFF)
option(KELV_BENCH "Build the benchmarks" OFF)

set(KELV_MODULE_OUTPUT_DIR "${CMAKE_BINARY_DIR}/modules")
set(KELV_TOOL_OUTPUT_DIR "${CMAKE_BINARY_DIR}/bin")
set(KELV_LIBRARY_OUTPUT_DIR "${CMAKE_BINARY_DIR}/lib")

# Whether this build's flags include a sanitizer, from a preset or from the
# environment (CXXFLAGS): the modules then leave the sanitizer runtime to
# the host executable, and a few tests allow for what the runtime changes.
string(FIND " ${CMAKE_CXX_FLAGS} " " -fsanitize=" kelv_sanitize_at)
if(kelv_sanitize_at EQUAL -1)
  set(KELV_SANITIZED OFF)
else()
  set(KELV_SANITIZED ON)
endif()

add_library(kelv_warnings INTERFACE)
target_compile_options(kelv_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wconversion -Wno-sign-conversion)

# Paths in debug information and __FILE__ do not depend on where the tree
# or the build directory lies, so that builds are reproducible. These are
# not warnings and must hold for every object compiled here, so they are
# set for the whole tree.
add_compile_options(
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
  "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
