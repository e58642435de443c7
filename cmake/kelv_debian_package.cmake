# The Debian packages: CPack's DEB generator over an install into /usr, one
# package per install component, as Debian ships a shared library.
# `cmake --workflow --preset package` makes, in build/package/,
# kelv_<version>_<arch>.deb (component runtime: the modules and fmthost),
# libkelv1_<version>_<arch>.deb (component lib: libkelv.so.1 and its shlibs
# file) and kelv-dev_<version>_<arch>.deb (component dev: the headers, the
# libkelv.so link, kelv.pc, the CMake package, the document).

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME kelv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Kelv project authors <kelv@example.org>")
# Each description's first line is its package's synopsis; no common
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, which CPack would put in front of both.
string(CONCAT CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "date format modules DTWKDATX and DTDATE, and the fmthost tool\n"
  "Two plug-in format modules that the host data-processing system loads at\n"
  "run time: kelvanor.so with the format DTWKDATX (weekday, day, month and\n"
  "year) and kelvamit.so with the format DTDATE (day, month abbreviation and\n"
  "year), in /usr/lib/kelv.\n"
  "\n"
  "The package also holds fmthost, a command-line host that formats values\n"
  "with these formats as the host system does, and decodes and checks\n"
  "module files.")
string(CONCAT CPACK_DEBIAN_LIB_DESCRIPTION
  "host library of the date format modules DTWKDATX and DTDATE\n"
  "libkelv loads the format modules of the kelv package into a host of its\n"
  "own and formats values with the formats they register, one value or a\n"
  "whole array at a time, from many threads at once, with English, Dutch,\n"
  "a locale's or the caller's month and weekday names.\n"
  "\n"
  "This package holds the shared library libkelv.so.1.")
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
  "development files of libkelv and the date format modules' host interface\n"
  "What a developer needs to format with the kelv modules through libkelv,\n"
  "or to write a host program of one's own that loads them: the C headers\n"
  "kelv/kelv.h (the library) and kelv/host_interface.h (every record,\n"
  "constant and routine type that a host and the modules share), the\n"
  "libkelv.so link, kelv.pc for pkg-config (its moduledir variable names\n"
  "/usr/lib/kelv), a CMake package for find_package(kelv) with the target\n"
  "kelv::kelv, and the document host-interface.md that tells how to write\n"
  "a host.")

string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
  "Python interface of the date format modules DTWKDATX and DTDATE\n"
  "The Python 3 package kelv formats numpy arrays, pandas Series and Dask\n"
  "Series with the formats of the kelv package through libkelv: whole\n"
  "arrays at a time, on several threads, with the interpreter lock\n"
  "released. It reads float64 seconds, day numbers, Unix seconds and\n"
  "datetime64 of any unit, also in years pandas cannot hold.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime lib dev)
# python3-kelv, when the build has the Python package: the extension is
# built for one Python version, and byte-compiled on install as Debian's
# Python packages are.
if(TARGET kelv_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kelv)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  math(EXPR python_next_minor "${KELV_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "libkelv${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), kelv (= ${PROJECT_VERSION}), python3 (>= ${KELV_PYTHON_VERSION}~), python3 (<< ${KELV_PYTHON_VERSION_MAJOR}.${python_next_minor}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-pandas)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/python3-kelv/postinst"
      "${PROJECT_SOURCE_DIR}/packaging/python3-kelv/prerm")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kelv)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libkelv${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
# The library without the modules of the kelv package finds no format.
set(CPACK_DEBIAN_LIB_PACKAGE_NAME "libkelv${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIB_PACKAGE_RECOMMENDS kelv)
# ldconfig through its trigger, and a symbols file beside the shlibs one
# (each kelv_ function since the version that brought it), as Debian ships
# a shared library.
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/libkelv/triggers"
    "${PROJECT_SOURCE_DIR}/packaging/libkelv/symbols")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A shlibs file: a program linked with libkelv.so.1 needs this version or
# a later one of the same soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kelv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libkelv${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}), kelv (= ${PROJECT_VERSION})")

# A native package: the project packages itself, so the version has no
# Debian revision and the changelog is changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# fmthost and the Python extension link libkelv.so.1, which is the
# libkelv1 package's, not yet an installed one's: dpkg-shlibdeps finds it
# in the build (CMake 3.25 takes the directory for every package), and
# the dependencies on libkelv1 are the ones set above.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${KELV_LIBRARY_OUTPUT_DIR}")

# The files' times in the package are the build moment.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/kelv_cpack_options.cmake")
configure_file("${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake.in" "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)

# Lintian overrides go into the staged package tree only.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/add_lintian_overrides.cmake")

include(CPack)
