# A path compiled into a target as a C++ string literal: a raw string, so
# that a checkout path holding " or \ is the path and not a broken build.
function(path_definition target name path)
  target_compile_definitions(${target} PRIVATE "${name}=R\"gaugebench_path(${path})gaugebench_path\"")
endfunction()
