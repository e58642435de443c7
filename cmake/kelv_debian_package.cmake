# The Debian packages: CPack's DEB generator over an install into /usr, one
# package per install component. `cmake --workflow --preset package` makes
# build/package/kelv_<version>_<arch>.deb (component runtime: the modules
# and fmthost) and build/package/kelv-dev_<version>_<arch>.deb (component
# dev: the host interface header, kelv.pc, the CMake package, the document).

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
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
  "host interface of the date format modules DTWKDATX and DTDATE\n"
  "What a developer needs to write a host program that loads the format\n"
  "modules of the kelv package: the C header kelv/host_interface.h with\n"
  "every record, constant and routine type that a host and the modules\n"
  "share, kelv.pc for pkg-config (its moduledir variable names\n"
  "/usr/lib/kelv), a CMake package for find_package(kelv), and the\n"
  "document host-interface.md that tells how to write a host.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kelv)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kelv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "kelv (= ${PROJECT_VERSION})")

# A native package: the project packages itself, so the version has no
# Debian revision and the changelog is changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The files' times in the package are the build moment.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/kelv_cpack_options.cmake")
configure_file("${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake.in" "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)

# Lintian overrides go into the staged package tree only.
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/add_lintian_overrides.cmake")

include(CPack)
