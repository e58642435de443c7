# The build values of the version record and the image information: the
# settings, checked for their forms, and the build moment, all written once
# per configure into <build>/generated/kelv_build_values.h. The header is
# rewritten only when a value changed, so a build with no edits runs no step.
#
# Included before project(): a wrong setting stops the configure before any
# compiler is probed.
#
# The build moment, read once per configure:
#   1. SOURCE_DATE_EPOCH, when it is set (seconds since the Unix epoch);
#   2. else the time of the source tree's last commit, so that a checkout
#      builds the same modules wherever and whenever it is built, and a
#      configure that changes nothing rebuilds nothing;
#   3. else (no git checkout) the time of the configure.
# The build time, the build date text and the image information's build
# date are all formatted from that one reading, in UTC.

set(KELV_RELEASE "1.00" CACHE STRING "Release text: a digit, a point, two digits")
set(KELV_MAINTENANCE_TAG "1.00.01M0R000001" CACHE STRING
  "Maintenance tag, 16 characters: the release, a point, two digits, a letter, a digit, a letter, six digits")
set(KELV_BUILD_NUMBER "01" CACHE STRING "Build number appended to the maintenance tag, 2 digits")
set(KELV_BUILD_TREE "kelv/fmt/rel-1-00:linux/x86-64" CACHE STRING
  "Build tree identifier, 30 characters: two paths of lower-case letters, digits and hyphens joined by a colon")
cmake_host_system_information(RESULT kelv_host_name QUERY HOSTNAME)
string(TOLOWER "${kelv_host_name}" kelv_host_name)
string(REGEX REPLACE "[^a-z]" "" kelv_host_name "${kelv_host_name}xxxxx")
string(SUBSTRING "${kelv_host_name}" 0 5 kelv_host_name)
set(KELV_BUILD_HOST "${kelv_host_name}" CACHE STRING "Build host name, 5 lower-case letters")

# kelv_require_form(<setting> <value> <regex> <form>): stops the configure
# unless the whole value matches the regex; the message names the setting
# and the form expected.
function(kelv_require_form setting value regex form)
  if(NOT "${value}" MATCHES "^${regex}$")
    message(FATAL_ERROR "${setting} is \"${value}\": expected ${form}")
  endif()
endfunction()

set(kelv_path_form "[a-z0-9-]+(/[a-z0-9-]+)*")
kelv_require_form(KELV_RELEASE "${KELV_RELEASE}" "[0-9]\\.[0-9][0-9]"
  "4 characters, a digit, a point and two digits, such as 1.00")
kelv_require_form(KELV_MAINTENANCE_TAG "${KELV_MAINTENANCE_TAG}"
  "[0-9]\\.[0-9][0-9]\\.[0-9][0-9][A-Za-z][0-9][A-Za-z][0-9][0-9][0-9][0-9][0-9][0-9]"
  "16 characters, the release, a point, two digits, a letter, a digit, a letter and six digits, such as 1.00.01M0R000001")
string(SUBSTRING "${KELV_MAINTENANCE_TAG}" 0 4 kelv_tag_release)
if(NOT kelv_tag_release STREQUAL KELV_RELEASE)
  message(FATAL_ERROR "KELV_MAINTENANCE_TAG is \"${KELV_MAINTENANCE_TAG}\": "
    "expected it to start with the release, KELV_RELEASE \"${KELV_RELEASE}\"")
endif()
kelv_require_form(KELV_BUILD_NUMBER "${KELV_BUILD_NUMBER}" "[0-9][0-9]" "2 digits, such as 01")
kelv_require_form(KELV_BUILD_TREE "${KELV_BUILD_TREE}" "${kelv_path_form}:${kelv_path_form}"
  "two paths of lower-case letters, digits and hyphens joined by a colon, such as kelv/fmt/rel-1-00:linux/x86-64")
string(LENGTH "${KELV_BUILD_TREE}" kelv_tree_length)
if(NOT kelv_tree_length EQUAL 30)
  message(FATAL_ERROR "KELV_BUILD_TREE is \"${KELV_BUILD_TREE}\" (${kelv_tree_length} characters): "
    "expected 30 characters")
endif()
kelv_require_form(KELV_BUILD_HOST "${KELV_BUILD_HOST}" "[a-z][a-z][a-z][a-z][a-z]" "5 lower-case letters")

# The one reading of the build moment, as seconds since the epoch.
get_filename_component(kelv_source_root "${CMAKE_CURRENT_LIST_DIR}/.." REALPATH)
# An empty SOURCE_DATE_EPOCH counts as unset.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(kelv_build_time "$ENV{SOURCE_DATE_EPOCH}")
  kelv_require_form(SOURCE_DATE_EPOCH "${kelv_build_time}" "[0-9]+" "seconds since the Unix epoch, in digits only")
  string(LENGTH "${kelv_build_time}" kelv_epoch_digits)
  if(kelv_epoch_digits GREATER 15)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${kelv_build_time}\": expected a moment before the year 10000")
  endif()
  set(kelv_build_moment_source "SOURCE_DATE_EPOCH")
else()
  # Only a checkout of this very tree counts, not a repository around it.
  execute_process(COMMAND git -C "${kelv_source_root}" rev-parse --show-toplevel
    RESULT_VARIABLE kelv_git_status OUTPUT_VARIABLE kelv_git_top
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(kelv_build_time "")
  if(kelv_git_status EQUAL 0)
    get_filename_component(kelv_git_top "${kelv_git_top}" REALPATH)
    if(kelv_git_top STREQUAL kelv_source_root)
      execute_process(COMMAND git -C "${kelv_source_root}" log -1 --format=%ct
        OUTPUT_VARIABLE kelv_build_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  if(kelv_build_time MATCHES "^[0-9]+$")
    set(kelv_build_moment_source "the last commit")
  else()
    string(TIMESTAMP kelv_build_time "%s" UTC)
    set(kelv_build_moment_source "the configure")
  endif()
endif()
# Decimal without leading zeros, as the C++ literal needs it.
math(EXPR kelv_build_time "${kelv_build_time}")

# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set: every text is
# made from the one reading, and the caller's environment is put back.
set(kelv_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(kelv_had_epoch OFF)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(kelv_had_epoch ON)
endif()
set(ENV{SOURCE_DATE_EPOCH} "${kelv_build_time}")
string(TIMESTAMP kelv_build_date_text "%a %b %d %H:%M:%S UTC %Y" UTC)
string(TIMESTAMP kelv_image_build_date "%b %d %Y" UTC)
if(kelv_had_epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${kelv_saved_epoch}")
else()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

# A moment past year 9999 makes longer texts than the records hold.
string(LENGTH "${kelv_build_date_text}" kelv_date_text_length)
string(LENGTH "${kelv_image_build_date}" kelv_image_date_length)
if(NOT kelv_date_text_length EQUAL 28 OR NOT kelv_image_date_length EQUAL 11)
  message(FATAL_ERROR "the build moment ${kelv_build_time} (from ${kelv_build_moment_source}) "
    "gives \"${kelv_build_date_text}\": expected a moment before the year 10000")
endif()
message(STATUS "Build moment: ${kelv_build_date_text} (from ${kelv_build_moment_source})")

set(KELV_BUILD_VALUES_DIR "${CMAKE_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${KELV_BUILD_VALUES_DIR}/kelv_build_values.h" @ONLY CONTENT
"// Generated when the build is configured, by cmake/kelv_build_values.cmake.
#pragma once
#define KELV_RELEASE \"@KELV_RELEASE@\"
#define KELV_MAINTENANCE_TAG \"@KELV_MAINTENANCE_TAG@\"
#define KELV_RELEASE_BUILD_TAG \"@KELV_MAINTENANCE_TAG@@KELV_BUILD_NUMBER@\"
#define KELV_BUILD_TREE \"@KELV_BUILD_TREE@\"
#define KELV_BUILD_HOST \"@KELV_BUILD_HOST@\"
#define KELV_BUILD_TIME @kelv_build_time@LL
#define KELV_BUILD_DATE_TEXT \"@kelv_build_date_text@\"
#define KELV_IMAGE_BUILD_DATE \"@kelv_image_build_date@\"
")
