# Run by ctest (cmake -P): configures the tree in a scratch directory with
# one wrong build value and passes when the configure fails with the
# expected message. The values are checked before any compiler is probed,
# so each case takes a moment.
#
# Inputs: SOURCE (the tree), SCRATCH (a directory of its own), SETTING
# (a -D argument, or empty), EPOCH (SOURCE_DATE_EPOCH, or empty), EXPECTED
# (a text the configure output must hold).

file(REMOVE_RECURSE "${SCRATCH}")
set(command "${CMAKE_COMMAND}" -E env --unset=SOURCE_DATE_EPOCH)
if(NOT EPOCH STREQUAL "")
  list(APPEND command "SOURCE_DATE_EPOCH=${EPOCH}")
endif()
list(APPEND command "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${SCRATCH}")
if(NOT SETTING STREQUAL "")
  list(APPEND command "-D${SETTING}")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${SCRATCH}")

# CMake breaks long messages into lines; compare with single blanks.
string(REGEX REPLACE "[ \t\r\n]+" " " output "${out}${err}")
string(REGEX REPLACE "[ \t\r\n]+" " " expected "${EXPECTED}")
if(status EQUAL 0)
  message(FATAL_ERROR "the configure succeeded; expected it to fail with: ${EXPECTED}")
endif()
string(FIND "${output}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the configure failed without the expected message\n"
    "expected: ${EXPECTED}\noutput:\n${out}${err}")
endif()
string(FIND "${output}" "compiler identification" compiler_probed)
if(NOT compiler_probed EQUAL -1)
  message(FATAL_ERROR "the configure probed a compiler before it checked the build values")
endif()
