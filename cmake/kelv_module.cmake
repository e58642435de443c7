# add_format_module(NAME <name> EXPORTS <symbol>... SOURCES <file>... LIBRARIES <lib>...)
#
# Builds a host-loadable module <name>.so into KELV_MODULE_OUTPUT_DIR:
# exactly EXPORTS are exported (every one forced into the link, since the
# frame and the core come from static libraries), symbolic binding, mcn_main
# as the ELF entry address, full RELRO, non-executable stack, and no C++
# runtime libraries at run time.
function(add_format_module)
  cmake_parse_arguments(MOD "" "NAME" "EXPORTS;SOURCES;LIBRARIES" ${ARGN})

  set(script "{\n  global:\n")
  set(force_links "")
  foreach(symbol IN LISTS MOD_EXPORTS)
    string(APPEND script "    ${symbol};\n")
    list(APPEND force_links "LINKER:--undefined=${symbol}")
  endforeach()
  string(APPEND script "  local:\n    *;\n};\n")
  set(version_script "${CMAKE_CURRENT_BINARY_DIR}/${MOD_NAME}.exports")
  file(WRITE "${version_script}" "${script}")

  add_library(${MOD_NAME} MODULE ${MOD_SOURCES})
  target_link_libraries(${MOD_NAME} PRIVATE ${MOD_LIBRARIES} m)
  set_target_properties(${MOD_NAME} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${KELV_MODULE_OUTPUT_DIR}"
    LINK_DEPENDS "${version_script}")
  target_compile_options(${MOD_NAME} PRIVATE ${KELV_MODULE_COMPILE_OPTIONS})
  target_link_options(${MOD_NAME} PRIVATE
    "LINKER:--version-script=${version_script}"
    ${force_links}
    "LINKER:-Bsymbolic"
    "LINKER:-e,mcn_main"
    "LINKER:-z,relro,-z,now"
    "LINKER:-z,noexecstack"
    "LINKER:--as-needed"
    "LINKER:--build-id=sha1"
    -static-libgcc)
  if(NOT KELV_SANITIZE)
    # Sanitizer runtimes come from the host executable, so only a plain
    # build can insist that the module resolves everything at link time.
    target_link_options(${MOD_NAME} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# Compile options of all code that goes into a module: no exceptions and no
# RTTI, so nothing of the C++ runtime is needed. What a module exports is
# decided by its version script alone.
set(KELV_MODULE_COMPILE_OPTIONS -fno-exceptions -fno-rtti)
if(KELV_FUZZ)
  # Coverage feedback from module code, for the fuzzers that load them.
  list(APPEND KELV_MODULE_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()

# add_module_static_library(<name> <sources>...): static code for the modules.
function(add_module_static_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${KELV_MODULE_COMPILE_OPTIONS})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# What every module exports of the frame and the core; each module adds its
# descriptor, registration entry, own functions and own stubs.
set(KELV_FRAME_EXPORTS
  mcn_main himodcn vi_mcn mcn_pcns xfmfent tkvercn1
  v_global_gcb_anchor v_global_pidb_anchor Exported_TKHandle)

# The stub names come from the one list that generates the stubs
# (frame/host_stub_list.h): each stub under its name and under
# _<name>_<vector>_<routine>, with the numbers of frame/gcb_layout.h.
function(kelv_stub_exports list_name out_var)
  file(READ "${PROJECT_SOURCE_DIR}/frame/gcb_layout.h" layout)
  file(READ "${PROJECT_SOURCE_DIR}/frame/host_stub_list.h" stubs)
  # The list's lines: from its #define to the first line without a continuation.
  string(FIND "${stubs}" "#define ${list_name}(X)" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "no list ${list_name} in frame/host_stub_list.h")
  endif()
  string(SUBSTRING "${stubs}" ${start} -1 block)
  string(REGEX MATCH "([^\n]*\\\\\n)*[^\n]*" block "${block}")
  string(REGEX MATCHALL "X\\([a-z_]+, *[A-Z_]+, *[A-Z_]+\\)" entries "${block}")
  if(NOT entries)
    message(FATAL_ERROR "no stubs found in list ${list_name}")
  endif()
  set(names "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "X\\(([a-z_]+), *([A-Z_]+), *([A-Z_]+)\\)" "\\1;\\2;\\3" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 vector_macro)
    list(GET parts 2 routine_macro)
    string(REGEX MATCH "#define ${vector_macro} +([0-9]+)" _ "${layout}")
    set(vector "${CMAKE_MATCH_1}")
    string(REGEX MATCH "#define ${routine_macro} +([0-9]+)" _ "${layout}")
    set(routine "${CMAKE_MATCH_1}")
    list(APPEND names "${name}" "_${name}_${vector}_${routine}")
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

kelv_stub_exports(FRAME_HOST_STUBS KELV_FRAME_STUB_EXPORTS)
kelv_stub_exports(WEEKDAY_HOST_STUBS KELV_WEEKDAY_STUB_EXPORTS)
set(KELV_CORE_EXPORTS zdatrng zfmdate zfmmony zfmcymd wzclchr)
