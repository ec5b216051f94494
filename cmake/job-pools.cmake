# Caps how many of the heaviest compiles Ninja runs at once, by the memory this machine has free.
# The heaviest translation units (bench/view/server.cpp, GoogleTest's
# gtest-all.cc, the page server's guard, the session client and the
# child's request server) each peak at 0.45 to 0.65 GB of resident memory
# in cc1plus (/usr/bin/time -v, with the cross and the native g++); 1 GiB
# a job leaves room for the lighter compiles beside them, so a first build
# on a small or loaded machine is not killed for memory. The cap is taken
# when the tree is configured; GAUGE_HEAVY_JOBS sets it by hand.
set(GAUGE_HEAVY_JOBS "" CACHE STRING "Heavy compiles at once (empty: free memory / 1 GiB)")
set(GAUGE_HEAVY_JOB_BYTES 1073741824)

if(GAUGE_HEAVY_JOBS)
  set(gauge_heavy_jobs ${GAUGE_HEAVY_JOBS})
else()
  set(gauge_heavy_jobs 1)
  if(EXISTS /proc/meminfo)
    file(STRINGS /proc/meminfo gauge_meminfo REGEX "^MemAvailable:")
    if(gauge_meminfo MATCHES "([0-9]+) kB")
      math(EXPR gauge_heavy_jobs "${CMAKE_MATCH_1} * 1024 / ${GAUGE_HEAVY_JOB_BYTES}")
    endif()
  endif()
  if(gauge_heavy_jobs LESS 1)
    set(gauge_heavy_jobs 1)
  endif()
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS gauge_heavy=${gauge_heavy_jobs})

# gauge_heavy_pool(TARGET...): every compile of these targets waits for
# the pool. Targets of other trees' configurations are skipped.
function(gauge_heavy_pool)
  foreach(target ${ARGN})
    if(TARGET ${target})
      set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE gauge_heavy)
    endif()
  endforeach()
endfunction()
