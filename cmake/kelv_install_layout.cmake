# Where an install puts things, below the prefix:
#   bin/fmthost, lib/kelv/<module>.so, share/doc/kelv/, share/man/man1/,
#   share/bash-completion/completions/
#   (component runtime, the kelv package), and include/kelv/,
#   share/pkgconfig/kelv.pc, lib/cmake/kelv/, share/doc/kelv-dev/ (component
#   dev, the kelv-dev package).
include(GNUInstallDirs)

# Every install rule that names no component belongs to the runtime.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)

# Not CMAKE_INSTALL_LIBDIR, which may be a multiarch directory: an installed
# fmthost looks for its modules in ../lib/kelv beside its own directory.
set(KELV_INSTALL_MODULE_DIR "lib/kelv")

# The host interface: kelv.pc in share/pkgconfig, as it names no library
# of an architecture (only the modules' directory); the CMake package
# finds its prefix from its own place.
set(KELV_INSTALL_INCLUDE_ROOT "${CMAKE_INSTALL_INCLUDEDIR}")
set(KELV_INSTALL_PKGCONFIG_DIR "${CMAKE_INSTALL_DATAROOTDIR}/pkgconfig")
set(KELV_INSTALL_CMAKE_DIR "lib/cmake/kelv")
set(KELV_CMAKE_DIR_TO_PREFIX "../../..")
set(KELV_INSTALL_DEV_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kelv-dev")

# Directories an install creates get these modes whatever the umask, so that
# a package made from the install is the same on every machine.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The first install rule: an install copies nothing when a file it would
# copy was not built.
install(CODE "set(kelv_install_build_dir \"${CMAKE_BINARY_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/kelv_install_check.cmake\")")
