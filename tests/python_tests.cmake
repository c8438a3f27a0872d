# What the Python test scripts need of CMake. Each script keeps the list of its
# cases itself: it prints them with --list, which is asked here when CMake
# configures, and again after the script changes, so that adding a case adds
# its test. The scripts import the harness package of this folder, which every
# test finds through PYTHONPATH.
include_guard(DIRECTORY)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(PYTHON_TESTS_PATH ${CMAKE_CURRENT_LIST_DIR})
set(PYTHON_TESTS_ENVIRONMENT PYTHONPATH=${PYTHON_TESTS_PATH})

# Runs the harness's python3 with ARGN when CMake configures; stops the
# configuration with what it said when it fails. Its output goes in output_var.
function(python_tests_run output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${PYTHON_TESTS_ENVIRONMENT}
                          ${Python3_EXECUTABLE} ${ARGN}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "python3 ${command} failed (${failed}):\n${errors}")
  endif()
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# The names of the cases of a test script, in the order it defines them.
function(python_test_cases cases_var script)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script}
                                                                 ${PYTHON_TESTS_PATH}/harness/core.py)
  python_tests_run(output ${script} --list)
  string(STRIP "${output}" output)
  string(REPLACE "\n" ";" cases "${output}")
  if(NOT cases)
    message(FATAL_ERROR "${script} --list named no case")
  endif()
  set(${cases_var} ${cases} PARENT_SCOPE)
endfunction()

# The cases that run ./run, which builds and plays the release tree: kept only
# in that tree's build.
function(python_tests_release_tree_only cases_var)
  if(NOT CMAKE_BINARY_DIR STREQUAL "${CMAKE_SOURCE_DIR}/build/release")
    set(cases ${${cases_var}})
    list(REMOVE_ITEM cases ${ARGN})
    set(${cases_var} ${cases} PARENT_SCOPE)
  endif()
endfunction()
