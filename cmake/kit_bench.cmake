# The bench in the kit: bin/gaugebench starts the native program of
# GAUGEBENCH_NATIVE_BUILD, which lies in lib/gaugekit/ beside its child,
# GaugeSound.dll and the child's wine launcher.
set(GAUGEBENCH_NATIVE_BUILD ${CMAKE_BINARY_DIR}/native CACHE PATH "The native build whose bench the kit holds")
set(KIT_BENCH_DIR lib/gaugekit)
install(CODE "
  if(NOT EXISTS \"${GAUGEBENCH_NATIVE_BUILD}/bench/gaugebench\")
    message(FATAL_ERROR \"the kit holds the native bench, and ${GAUGEBENCH_NATIVE_BUILD}/bench/gaugebench is not built: run make first (or set GAUGEBENCH_NATIVE_BUILD)\")
  endif()" COMPONENT kit)
install(PROGRAMS ${GAUGEBENCH_NATIVE_BUILD}/bench/gaugebench $<TARGET_FILE:gaugebench-child> $<TARGET_FILE:gaugesound>
  DESTINATION ${KIT_BENCH_DIR} COMPONENT kit)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/cmake/kit-wine-run.sh DESTINATION ${KIT_BENCH_DIR} RENAME wine-run COMPONENT kit)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/cmake/wine-prefix.sh DESTINATION ${KIT_BENCH_DIR} RENAME wine-prefix COMPONENT kit)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/cmake/kit-gaugebench.sh DESTINATION bin RENAME gaugebench COMPONENT kit)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/gaugebench.cmake DESTINATION ${KIT_CMAKE_DIR} COMPONENT kit)
