# The Debian package: CPack's DEB generator over an install into /usr.
# `cmake --workflow --preset package` makes build/package/kelv_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_NAME kelv)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Kelv project authors <kelv@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "date format modules DTWKDATX and DTDATE, and the fmthost tool")
set(CPACK_PACKAGE_DESCRIPTION
  "Two plug-in format modules that the host data-processing system loads at\n"
  "run time: kelvanor.so with the format DTWKDATX (weekday, day, month and\n"
  "year) and kelvamit.so with the format DTDATE (day, month abbreviation and\n"
  "year), in /usr/lib/kelv.\n"
  "\n"
  "The package also holds fmthost, a command-line host that formats values\n"
  "with these formats as the host system does, and decodes and checks\n"
  "module files.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})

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
