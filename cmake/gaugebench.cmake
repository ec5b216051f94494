# ctest tests that run the kit's bench on a module this project builds.
#   gaugebench_add_check(TARGET)            gaugebench check on TARGET's module
#   gaugebench_add_scenario(TARGET FILE.scn) gaugebench run of FILE.scn on it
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
  add_test(NAME ${target}_${stem} COMMAND GaugeKit::gaugebench run $<TARGET_FILE:${target}> ${file})
endfunction()
