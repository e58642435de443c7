# Run by CPack on the staged install: the lintian overrides belong to the
# packages only, not to a plain install. Each component is staged in a
# directory of its own; kelv's overrides go to the runtime's, libkelv1's to
# the library's. Modes are set outright, so that the packages do not
# depend on the umask.
foreach(package IN ITEMS "runtime;kelv;lintian-overrides" "lib;libkelv1;libkelv/lintian-overrides")
  list(GET package 0 component)
  list(GET package 1 name)
  list(GET package 2 source)
  set(lintian_dir "${CPACK_TEMPORARY_DIRECTORY}/${component}/usr/share/lintian")
  file(MAKE_DIRECTORY "${lintian_dir}/overrides")
  file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/${source}" "${lintian_dir}/overrides/${name}")
  file(CHMOD "${lintian_dir}" "${lintian_dir}/overrides" PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD "${lintian_dir}/overrides/${name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
