# The kit an author installs: the framework and the sound library, their
# headers, and the CMake package that brings add_gauge with this build's
# flags (cmake/gauge.cmake, the same file the project's gauges use).
#   cmake --install build --component kit --prefix DIR
# The bench goes in too (cmake/kit_bench.cmake); the host stand-in does not.
include(CMakePackageConfigHelpers)
set(KIT_CMAKE_DIR lib/cmake/GaugeKit)

install(TARGETS gauge_framework gauge_sound EXPORT GaugeKitTargets
  ARCHIVE DESTINATION lib COMPONENT kit)
list(TRANSFORM GAUGE_FRAMEWORK_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/framework/)
install(FILES ${GAUGE_FRAMEWORK_HEADERS} ${CMAKE_SOURCE_DIR}/sound/gsound.h
  DESTINATION include/gaugekit COMPONENT kit)
install(EXPORT GaugeKitTargets NAMESPACE GaugeKit:: DESTINATION ${KIT_CMAKE_DIR} COMPONENT kit)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/GaugeKitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfig.cmake INSTALL_DESTINATION ${KIT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/kit/GaugeKitConfigVersion.cmake
  VERSION 1.0 COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfig.cmake
  ${CMAKE_BINARY_DIR}/kit/GaugeKitConfigVersion.cmake
  ${CMAKE_SOURCE_DIR}/cmake/gauge.cmake
  ${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
  ${CMAKE_SOURCE_DIR}/framework/no_constructors.ld
  DESTINATION ${KIT_CMAKE_DIR} COMPONENT kit)
