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
set(KELV_FRAME_STUB_EXPORTS
  xexit _xexit_39_4 zfmmiss _zfmmiss_39_186 zday _zday_164_5
  zjuldat _zjuldat_164_9 zymdjul _zymdjul_164_21)
set(KELV_CORE_EXPORTS zdatrng zfmdate zfmmony zfmcymd wzclchr)
