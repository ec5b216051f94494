# Cross build of the gauge modules with Debian's clang and lld for 32-bit
# Windows, beside the mingw-w64 build: the same sources and flags
# (cmake/gauge.cmake), the mingw-w64 headers and import libraries. Only
# the modules are built this way (GAUGE_MODULES_ONLY); the host stand-in,
# the bench and the tests come from a mingw-w64 build that takes these
# modules (GAUGE_MODULES_BUILD), so the same tests drive them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# lld, which writes OS and subsystem version 6.0 unless told otherwise;
# cmake/gauge.cmake tells it 4.0.
# libgcc comes from the mingw-w64 compiler's folder, which clang does not
# search by itself.
file(GLOB gauge_libgcc_dirs /usr/lib/gcc/i686-w64-mingw32/*-posix)
list(GET gauge_libgcc_dirs 0 gauge_libgcc_dir)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gauge_libgcc_dir}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gauge_libgcc_dir}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gauge_libgcc_dir}")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(GAUGE_MODULES_ONLY ON CACHE BOOL "Build the gauge modules alone")
