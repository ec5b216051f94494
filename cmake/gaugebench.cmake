# ctest tests that run the kit's bench on a module this project builds.
#   gaugebench_add_check(TARGET)            gaugebench check on TARGET's module
#   gaugebench_add_scenario(TARGET FILE.scn) gaugebench run of FILE.scn on it,
#                                           writing what it reached to
#                                           coverage/TARGET_STEM.json here
#   gaugebench_add_coverage(TARGET FAIL_UNDER N) after those, fails when
#                                           they reach less than N % in all
# The bench is GaugeKit::gaugebench; call enable_testing() first.
function(gaugebench_add_check target)
  add_test(NAME ${target}_check COMMAND GaugeKit::gaugebench check $<TARGET_FILE:${target}>)
endfunction()

function(gaugebench_add_scenario target scenario)
  get_filename_component(file ${scenario} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "gaugebench_add_scenario: ${file} does not exist; give a scenario file of ${target}")
  endif()
  get_filename_component(stem ${file} NAME_WE)
  set(coverage ${CMAKE_CURRENT_BINARY_DIR}/coverage/${target}_${stem}.json)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/coverage)
  add_test(NAME ${target}_${stem} COMMAND GaugeKit::gaugebench run $<TARGET_FILE:${target}> ${file} --coverage ${coverage})
  set_property(GLOBAL APPEND PROPERTY GAUGEBENCH_SCENARIO_TESTS_${target} ${target}_${stem})
  set_property(GLOBAL APPEND PROPERTY GAUGEBENCH_COVERAGE_FILES_${target} ${coverage})
endfunction()

# Call it after the target's gaugebench_add_scenario calls: it merges
# their coverage files once they have run.
function(gaugebench_add_coverage target)
  cmake_parse_arguments(C "" "FAIL_UNDER" "" ${ARGN})
  if(NOT DEFINED C_FAIL_UNDER)
    message(FATAL_ERROR "gaugebench_add_coverage: give FAIL_UNDER N, the least percentage ${target}'s scenarios reach")
  endif()
  get_property(tests GLOBAL PROPERTY GAUGEBENCH_SCENARIO_TESTS_${target})
  get_property(files GLOBAL PROPERTY GAUGEBENCH_COVERAGE_FILES_${target})
  if(NOT tests)
    message(FATAL_ERROR "gaugebench_add_coverage: ${target} has no scenario; call gaugebench_add_scenario first")
  endif()
  add_test(NAME ${target}_coverage COMMAND GaugeKit::gaugebench coverage $<TARGET_FILE:${target}> ${files}
    --fail-under ${C_FAIL_UNDER})
  set_tests_properties(${target}_coverage PROPERTIES DEPENDS "${tests}")
endfunction()
