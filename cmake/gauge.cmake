# A gauge module: a self-contained 32-bit DLL named NAME.gau that imports
# only system DLLs. No C runtime start-up: every record is in the data as
# built, and nothing runs before the host calls in.
# Link-time optimisation inlines the framework's hook points into each
# gauge's routines; records that are all zero stay in the file's data, not
# in .bss, so a reader of the file sees them as the host will.
# The host's era ran on Pentium machines: i586 with x87 floating point, no
# MMX or SSE. The toolchain's default emits P6 instructions (CMOV, FCOMI)
# that fault there.
#
# This file is the one definition of a gauge's build: the project's own
# gauges use it, and the installed kit (GaugeKitConfig.cmake) brings it to
# an author's project, so both build with the same flags.
set(GAUGE_CODE_OPTIONS -O2 -march=pentium -mfpmath=387 -mno-mmx -mno-sse -fno-math-errno -fno-zero-initialized-in-bss -flto)
set(GAUGE_COMPILE_OPTIONS
  ${GAUGE_CODE_OPTIONS} -DGAUGE_MODULE -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -fno-stack-protector -fno-ident -ffunction-sections)
# Warnings change no code; gcc and clang take the same two.
set(GAUGE_WARNING_OPTIONS -Wall -Wextra)

set(GAUGE_LINK_OPTIONS
  ${GAUGE_CODE_OPTIONS} -shared -nostdlib -nostartfiles -s
  -Wl,--entry,_DllMain@12
  -Wl,--no-insert-timestamp
  -Wl,--gc-sections
  # Windows 95 and NT 4 load nothing that asks for a later version.
  -Wl,--subsystem,windows:4.0
  -Wl,--major-os-version,4 -Wl,--minor-os-version,0)

# add_gauge(NAME SOURCES file... [DEF file.def] [RC file.rc|NONE]
#           [LIBS lib...] [DEFINES def...])
# Builds NAME.gau from the sources, the export list and the resources,
# linked with the framework (GaugeKit::framework); LIBS adds more, such
# as GaugeKit::sound. DEF and RC default to NAME.def and NAME.rc beside
# the sources; RC NONE builds a module without resources. The module lands
# in GAUGE_OUTPUT_DIR when that is set.
function(add_gauge name)
  cmake_parse_arguments(G "" "DEF;RC" "SOURCES;LIBS;DEFINES" ${ARGN})
  if(NOT G_DEF)
    set(G_DEF ${CMAKE_CURRENT_SOURCE_DIR}/${name}.def)
  endif()
  if(NOT G_RC)
    set(G_RC ${CMAKE_CURRENT_SOURCE_DIR}/${name}.rc)
  endif()
  if(G_RC STREQUAL "NONE")
    set(G_RC "")
  endif()
  add_library(${name} SHARED ${G_SOURCES} ${G_DEF} ${G_RC})
  target_compile_definitions(${name} PRIVATE ${G_DEFINES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".gau")
  if(GAUGE_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIR} RUNTIME_OUTPUT_DIRECTORY ${GAUGE_OUTPUT_DIR})
  endif()
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_COMPILE_OPTIONS} ${GAUGE_WARNING_OPTIONS}>)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(${name} PRIVATE ${GAUGE_LINK_OPTIONS})
  target_link_libraries(${name} PRIVATE GaugeKit::framework ${G_LIBS} kernel32 gcc)
  # Resources change the module; rebuild when a bitmap does.
  file(GLOB res ${CMAKE_CURRENT_SOURCE_DIR}/res/*)
  if(G_RC)
    set_source_files_properties(${G_RC} PROPERTIES OBJECT_DEPENDS "${res}")
  endif()
  set_property(GLOBAL APPEND PROPERTY GAUGE_TARGETS ${name})
endfunction()
