# Run by the first install rule: stops an install before it copies
# anything when a file it would copy was not built, as after a build of
# some targets only. Expects kelv_install_build_dir, the build directory,
# and kelv_install_built_files, the project's own list of the built files
# its install rules copy (kelv_install_built() in kelv_install_layout.cmake).
set(missing "")
foreach(file IN LISTS kelv_install_built_files)
  if(NOT EXISTS "${file}")
    file(RELATIVE_PATH shown "${kelv_install_build_dir}" "${file}")
    list(APPEND missing "${shown}")
  endif()
endforeach()
if(missing)
  list(LENGTH missing missing_count)
  list(GET missing 0 first_missing)
  if(missing_count GREATER 1)
    math(EXPR others "${missing_count} - 1")
    string(APPEND first_missing " and ${others} more")
  endif()
  message(FATAL_ERROR "nothing installed: the build in ${kelv_install_build_dir} lacks "
                      "files the install copies (${first_missing}); build them first with "
                      "cmake --build ${kelv_install_build_dir}")
endif()
