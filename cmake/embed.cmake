# Files built into a program as read-only bytes, the same way on Linux and
# Windows: bench_embed(TARGET FUNCTION FILE) gives TARGET the C++ function
# `std::string_view bench::FUNCTION()` holding FILE's bytes.
function(bench_embed target function file)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/embedded_${function}.cpp)
  file(WRITE ${source}.in "// ${file}, built in.
#include <cstddef>
#include <string_view>

#define BENCH_TEXT(x) #x
#define BENCH_NAME(prefix, name) BENCH_TEXT(prefix) #name
#ifdef _WIN32
#define BENCH_SECTION \".section .rdata,\\\"dr\\\"\\n\"
#else
#define BENCH_SECTION \".section .rodata\\n\"
#endif
asm(BENCH_SECTION \".balign 16\\n\"
    BENCH_NAME(__USER_LABEL_PREFIX__, bench_${function}_begin) \":\\n\"
    \".incbin \\\"${file}\\\"\\n\"
    BENCH_NAME(__USER_LABEL_PREFIX__, bench_${function}_end) \":\\n\"
    \".byte 0\\n.text\\n\");
extern \"C\" const char bench_${function}_begin[], bench_${function}_end[];

namespace bench {
std::string_view ${function}() {
  return {bench_${function}_begin, size_t(bench_${function}_end - bench_${function}_begin)};
}
}  // namespace bench
")
  configure_file(${source}.in ${source} COPYONLY)
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${file})
  target_sources(${target} PRIVATE ${source})
endfunction()
