# Run by CPack on the staged install: the lintian overrides belong to the
# kelv package only, not to a plain install. Each component is staged in a
# directory of its own; the overrides go to the runtime's. Modes are set
# outright, so that the package does not depend on the umask.
set(lintian_dir "${CPACK_TEMPORARY_DIRECTORY}/runtime/usr/share/lintian")
file(MAKE_DIRECTORY "${lintian_dir}/overrides")
file(COPY_FILE "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" "${lintian_dir}/overrides/kelv")
file(CHMOD "${lintian_dir}" "${lintian_dir}/overrides" PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${lintian_dir}/overrides/kelv" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
