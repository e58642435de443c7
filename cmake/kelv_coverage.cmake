# The coverage build (the `coverage` preset): the module code, and only it,
# is compiled with gcov's counters (atomic ones, since the tests format on
# many threads at once), so that the report covers just that code and the
# tests, the reference host and fmthost stay as other builds have them.
# `coverage_reset` clears the counters before a test run, `coverage_report`
# prints line and branch coverage of the module code per folder.
# `cmake --workflow --preset coverage` runs build, tests and report.
option(KELV_COVERAGE "Instrument the module code; targets that reset and report gcov coverage" OFF)
if(KELV_COVERAGE)
  list(APPEND KELV_MODULE_COMPILE_OPTIONS --coverage -fprofile-update=atomic)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(KELV_GCOVR gcovr REQUIRED)
  add_custom_target(coverage_reset
    COMMAND find "${CMAKE_BINARY_DIR}" -name "*.gcda" -delete
    COMMENT "Clearing the coverage counters"
    VERBATIM)
  add_custom_target(coverage_report
    COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/cmake/coverage_by_folder.py"
            "${PROJECT_SOURCE_DIR}" "${CMAKE_BINARY_DIR}"
    COMMENT "Coverage of the module code, per folder"
    USES_TERMINAL
    VERBATIM)
endif()
