# Run by the first install rule: stops an install before it copies
# anything when a file it would copy was not built, as after a build of
# some targets only. Expects kelv_install_build_dir, the build directory.
#
# The install scripts CMake generates for the build name every file they
# copy, as quoted arguments after FILES in their file(INSTALL) calls; the
# top-level script includes each subdirectory's.

# kelv_files_installed_by(<script> <result>): the files that <script> and
# the scripts it includes copy, in install order.
function(kelv_files_installed_by script result)
  file(READ "${script}" text)
  set(files "")
  string(REGEX MATCHALL "include\\(\"[^\"]+/cmake_install\\.cmake\"\\)" includes "${text}")
  foreach(include_call IN LISTS includes)
    string(REGEX REPLACE "^include\\(\"(.*)\"\\)$" "\\1" subdirectory_script "${include_call}")
    kelv_files_installed_by("${subdirectory_script}" subdirectory_files)
    list(APPEND files ${subdirectory_files})
  endforeach()
  string(REGEX MATCHALL "file\\(INSTALL [^)]*\\)" install_calls "${text}")
  foreach(install_call IN LISTS install_calls)
    string(REGEX MATCH " FILES([ \n]+\"[^\"]*\")+" listed "${install_call}")
    string(REGEX MATCHALL "\"[^\"]*\"" quoted_paths "${listed}")
    foreach(quoted_path IN LISTS quoted_paths)
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" path "${quoted_path}")
      # A path that depends on the install's own variables is not known yet.
      if(NOT path MATCHES "\\$\\{")
        list(APPEND files "${path}")
      endif()
    endforeach()
  endforeach()
  set(${result} "${files}" PARENT_SCOPE)
endfunction()

kelv_files_installed_by("${kelv_install_build_dir}/cmake_install.cmake" installed_files)
set(missing "")
foreach(file IN LISTS installed_files)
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
