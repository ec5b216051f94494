// A gauge links without the C++ runtime: no heap, no exceptions, no code
// before the host's first call. Without these declarations a `new` would
// fail only at link time, as "undefined reference to operator new"; with
// them the compiler names the line and says why. Placement new (<new>)
// needs no runtime and stays usable.
#pragma once

#if defined(GAUGE_MODULE) && defined(__GNUC__)
#include <stddef.h>

#define GAUGE_NO_HEAP_WHY                                                               \
  "a gauge links without the C++ runtime and has no heap: keep the state in a constinit " \
  "global (records, counters) instead of new and delete"
// clang declares these itself before any header, and takes `error` only on
// a first declaration.
#ifdef __clang__
#define GAUGE_NO_HEAP __attribute__((unavailable(GAUGE_NO_HEAP_WHY)))
#else
#define GAUGE_NO_HEAP __attribute__((error(GAUGE_NO_HEAP_WHY)))
#endif

void* operator new(size_t) GAUGE_NO_HEAP;
void* operator new[](size_t) GAUGE_NO_HEAP;
void operator delete(void*) noexcept GAUGE_NO_HEAP;
void operator delete[](void*) noexcept GAUGE_NO_HEAP;
void operator delete(void*, size_t) noexcept GAUGE_NO_HEAP;
void operator delete[](void*, size_t) noexcept GAUGE_NO_HEAP;

#undef GAUGE_NO_HEAP
#undef GAUGE_NO_HEAP_WHY
#endif
