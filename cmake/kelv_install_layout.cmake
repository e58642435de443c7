# Where an install puts things, below the prefix:
#   bin/fmthost, lib/kelv/<module>.so, share/doc/kelv/, share/man/man1/,
#   share/bash-completion/completions/
#   (component runtime, the kelv package); <libdir>/libkelv.so.1 and
#   share/doc/libkelv1/ (component lib, the libkelv1 package); and
#   include/kelv/, <libdir>/libkelv.so, <libdir>/pkgconfig/kelv.pc,
#   <libdir>/cmake/kelv/, share/doc/kelv-dev/ (component dev, the kelv-dev
#   package).
include(GNUInstallDirs)

# Every install rule that names no component belongs to the runtime.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)

# Not CMAKE_INSTALL_LIBDIR, which may be a multiarch directory: an installed
# The library, and so fmthost, finds the modules from its own directory
# (host/libkelv/module_search.cpp), wherever the libdir lies.
set(KELV_INSTALL_MODULE_DIR "lib/kelv")

# The library and what builds on it: kelv.pc and the CMake package name a
# library of an architecture, so they go below the (multiarch) libdir; the
# modules stay in lib/kelv whatever the libdir is.
set(KELV_INSTALL_INCLUDE_ROOT "${CMAKE_INSTALL_INCLUDEDIR}")
set(KELV_INSTALL_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(KELV_INSTALL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/kelv")
set(KELV_INSTALL_DEV_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kelv-dev")
set(KELV_INSTALL_LIB_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/libkelv${PROJECT_VERSION_MAJOR}")
# The Python package (component python, the python3-kelv package): Debian's
# directory of Python packages for every Python 3, and its documents.
set(KELV_INSTALL_PYTHON_DIR "lib/python3/dist-packages")
set(KELV_INSTALL_PYTHON_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-kelv")

# Directories an install creates get these modes whatever the umask, so that
# a package made from the install is the same on every machine.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# kelv_install_built(<file>...): files the build makes (paths or generator
# expressions such as $<TARGET_FILE:...>) that an install copies; every
# install rule of a built file names them here.
function(kelv_install_built)
  set_property(GLOBAL APPEND PROPERTY KELV_INSTALL_BUILT_FILES ${ARGN})
endfunction()

# kelv_write_install_list(): after every install rule, the list of built
# files for the check below.
function(kelv_write_install_list)
  get_property(files GLOBAL PROPERTY KELV_INSTALL_BUILT_FILES)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/kelv_install_list.cmake"
       CONTENT "set(kelv_install_built_files \"${files}\")\n")
endfunction()

# The first install rule: an install copies nothing when a file it would
# copy was not built.
install(CODE "set(kelv_install_build_dir \"${CMAKE_BINARY_DIR}\")
include(\"${CMAKE_BINARY_DIR}/kelv_install_list.cmake\")
include(\"${CMAKE_CURRENT_LIST_DIR}/kelv_install_check.cmake\")" ALL_COMPONENTS)
