# Where an install puts things, below the prefix:
#   bin/fmthost, lib/kelv/<module>.so, share/doc/kelv/, share/man/man1/.
include(GNUInstallDirs)

# Not CMAKE_INSTALL_LIBDIR, which may be a multiarch directory: an installed
# fmthost looks for its modules in ../lib/kelv beside its own directory.
set(KELV_INSTALL_MODULE_DIR "lib/kelv")

# Directories an install creates get these modes whatever the umask, so that
# a package made from the install is the same on every machine.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The first install rule: an install copies nothing when a file it would
# copy was not built.
install(CODE "set(kelv_install_build_dir \"${CMAKE_BINARY_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/kelv_install_check.cmake\")")
