# Run at build time (cmake -P): writes the build values of the version
# record and the image information into OUTPUT, rewriting it only when a
# value changed. The moment is SOURCE_DATE_EPOCH when it is set, so that
# two builds of one tree give identical modules; the zone is always UTC.
#
# Inputs: OUTPUT, RELEASE, MAINTENANCE_TAG, BUILD_NUMBER, BUILD_TREE, BUILD_HOST.

string(TIMESTAMP build_time "%s" UTC)
string(TIMESTAMP build_date_text "%a %b %d %H:%M:%S UTC %Y" UTC)
string(TIMESTAMP image_build_date "%b %d %Y" UTC)

function(require_length name value length)
  string(LENGTH "${value}" actual)
  if(NOT actual EQUAL length)
    message(FATAL_ERROR "${name} \"${value}\" has ${actual} characters, not ${length}")
  endif()
endfunction()

require_length(RELEASE "${RELEASE}" 4)
require_length(MAINTENANCE_TAG "${MAINTENANCE_TAG}" 16)
require_length(BUILD_NUMBER "${BUILD_NUMBER}" 2)
require_length(BUILD_TREE "${BUILD_TREE}" 30)
require_length(BUILD_HOST "${BUILD_HOST}" 5)
require_length(build_date_text "${build_date_text}" 28)
require_length(image_build_date "${image_build_date}" 11)

set(content "// Generated at build time by cmake/generate_build_values.cmake.
#pragma once
#define KELV_RELEASE \"${RELEASE}\"
#define KELV_MAINTENANCE_TAG \"${MAINTENANCE_TAG}\"
#define KELV_RELEASE_BUILD_TAG \"${MAINTENANCE_TAG}${BUILD_NUMBER}\"
#define KELV_BUILD_TREE \"${BUILD_TREE}\"
#define KELV_BUILD_HOST \"${BUILD_HOST}\"
#define KELV_BUILD_TIME ${build_time}LL
#define KELV_BUILD_DATE_TEXT \"${build_date_text}\"
#define KELV_IMAGE_BUILD_DATE \"${image_build_date}\"
")

set(staging "${OUTPUT}.new")
file(WRITE "${staging}" "${content}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${staging}" "${OUTPUT}")
file(REMOVE "${staging}")
