# Compile options of all code that goes into a module: no exceptions and no
# RTTI, so nothing of the C++ runtime is needed. What a module exports is
# decided by its version script alone.
set(KELV_MODULE_COMPILE_OPTIONS -fno-exceptions -fno-rtti)
if(KELV_FUZZ)
  # Coverage feedback from module code, for the fuzzers that load them.
  list(APPEND KELV_MODULE_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()

# How a module is linked unless its call says otherwise: symbolic binding,
# mcn_main as the ELF entry address, full RELRO and a non-executable stack.
set(KELV_MODULE_BINDING_OPTIONS
  "LINKER:-Bsymbolic"
  "LINKER:-e,mcn_main"
  "LINKER:-z,relro,-z,now"
  "LINKER:-z,noexecstack")

# add_format_module(NAME <name>
#                   [LIKE <module>]
#                   [SOURCES <file>...] [LIBRARIES <lib>...] [EXPORTS <symbol>...]
#                   [BINDING_OPTIONS <link option>...]
#                   [OUTPUT_DIRECTORY <dir>])
#
# Builds a host-loadable module <name>.so, by default into
# KELV_MODULE_OUTPUT_DIR: exactly EXPORTS are exported (every one forced into
# the link, since the frame and the core come from static libraries), linked
# with KELV_MODULE_BINDING_OPTIONS, and with no C++ runtime libraries at run
# time.
#
# LIKE takes the sources, libraries and exports of a module made before by
# this function; BINDING_OPTIONS replaces KELV_MODULE_BINDING_OPTIONS (an
# empty list is allowed), for modules built wrong on purpose.
function(add_format_module)
  cmake_parse_arguments(PARSE_ARGV 0 MOD "" "NAME;LIKE;OUTPUT_DIRECTORY"
    "SOURCES;LIBRARIES;EXPORTS;BINDING_OPTIONS")
  set(sources "")
  foreach(source IN LISTS MOD_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${source}")
  endforeach()
  set(libraries ${MOD_LIBRARIES})
  set(exports ${MOD_EXPORTS})
  if(MOD_LIKE)
    get_target_property(like_sources ${MOD_LIKE} KELV_MODULE_SOURCES)
    get_target_property(like_libraries ${MOD_LIKE} KELV_MODULE_LIBRARIES)
    get_target_property(like_exports ${MOD_LIKE} KELV_MODULE_EXPORTS)
    if(NOT like_sources)
      message(FATAL_ERROR "add_format_module(${MOD_NAME}): ${MOD_LIKE} is not a format module")
    endif()
    list(PREPEND sources ${like_sources})
    list(PREPEND libraries ${like_libraries})
    list(PREPEND exports ${like_exports})
  endif()
  if(NOT exports OR NOT sources)
    message(FATAL_ERROR "add_format_module(${MOD_NAME}): no SOURCES or no EXPORTS")
  endif()
  if("BINDING_OPTIONS" IN_LIST MOD_KEYWORDS_MISSING_VALUES OR DEFINED MOD_BINDING_OPTIONS)
    set(binding ${MOD_BINDING_OPTIONS})
  else()
    set(binding ${KELV_MODULE_BINDING_OPTIONS})
  endif()
  set(output_dir "${KELV_MODULE_OUTPUT_DIR}")
  if(MOD_OUTPUT_DIRECTORY)
    set(output_dir "${MOD_OUTPUT_DIRECTORY}")
  endif()

  set(script "{\n  global:\n")
  set(force_links "")
  foreach(symbol IN LISTS exports)
    string(APPEND script "    ${symbol};\n")
    list(APPEND force_links "LINKER:--undefined=${symbol}")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  set(version_script "${CMAKE_CURRENT_BINARY_DIR}/${MOD_NAME}.exports")
  # Rewritten only when it changes, so that a configure relinks nothing.
  file(CONFIGURE OUTPUT "${version_script}" CONTENT "${script}")

  add_library(${MOD_NAME} MODULE ${sources})
  target_link_libraries(${MOD_NAME} PRIVATE ${libraries} m kelv_headers kelv_warnings)
  set_target_properties(${MOD_NAME} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${output_dir}"
    LINK_DEPENDS "${version_script}"
    KELV_MODULE_SOURCES "${sources}"
    KELV_MODULE_LIBRARIES "${libraries}"
    KELV_MODULE_EXPORTS "${exports}")
  target_compile_options(${MOD_NAME} PRIVATE ${KELV_MODULE_COMPILE_OPTIONS})
  target_link_options(${MOD_NAME} PRIVATE
    "LINKER:--version-script=${version_script}"
    ${force_links}
    ${binding}
    "LINKER:--as-needed"
    "LINKER:--build-id=sha1"
    -static-libgcc)
  if(NOT KELV_SANITIZED)
    # Sanitizer runtimes come from the host executable, so only a plain
    # build can insist that the module resolves everything at link time.
    target_link_options(${MOD_NAME} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# add_module_static_library(<name> <sources>...): static code for the modules.
function(add_module_static_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${KELV_MODULE_COMPILE_OPTIONS})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC kelv_headers PRIVATE kelv_warnings)
endfunction()

# What every module exports of the core; each module adds its descriptor,
# registration entry, own functions and own stubs.
set(KELV_CORE_EXPORTS zdatrng zfmdate zfmmony zfmcymd wzclchr)

# The frame's export names (KELV_FRAME_EXPORTS) and the stubs' export names
# (KELV_FRAME_STUB_EXPORTS, KELV_WEEKDAY_STUB_EXPORTS): the C preprocessor
# expands the lists of include/kelv/host_interface.h, with the stubs' alias
# macro of frame/host_stub.h, into CMake code, see cmake/host_stub_exports.c.
# A change of those headers configures anew.
set(kelv_stub_headers
  "${PROJECT_SOURCE_DIR}/cmake/host_stub_exports.c"
  "${PROJECT_SOURCE_DIR}/include/kelv/host_interface.h"
  "${PROJECT_SOURCE_DIR}/frame/host_stub.h")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kelv_stub_headers})
# As assembly, the header gives only its numbers and lists.
execute_process(
  COMMAND "${CMAKE_C_COMPILER}" -E -P -x assembler-with-cpp "-I${PROJECT_SOURCE_DIR}"
          "-I${PROJECT_SOURCE_DIR}/include" "${PROJECT_SOURCE_DIR}/cmake/host_stub_exports.c"
  RESULT_VARIABLE kelv_stub_status
  OUTPUT_VARIABLE kelv_stub_exports_code
  ERROR_VARIABLE kelv_stub_errors)
if(NOT kelv_stub_status EQUAL 0)
  message(FATAL_ERROR "cannot expand the host interface lists:\n${kelv_stub_errors}")
endif()
cmake_language(EVAL CODE "${kelv_stub_exports_code}")
if(NOT KELV_FRAME_EXPORTS OR NOT KELV_FRAME_STUB_EXPORTS OR NOT KELV_WEEKDAY_STUB_EXPORTS)
  message(FATAL_ERROR "the host interface lists expand to no names")
endif()
