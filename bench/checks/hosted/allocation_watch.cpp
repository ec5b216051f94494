// The module's allocation imports patched to count its calls.
#include "checks/hosted/allocation_watch.h"
#include "checks/hosted/import_patch.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

// Counts the allocation calls a loaded module makes by swapping its pointers to the routines for
// hooks that add one and pass the call on. Attaching saves each replaced pointer twice, in
// patched_ for detach to restore and in g_real for the hook to call, then zeroes the counts. A
// hook has no object to reach, so counts and real routines are globals that every watch shares.
// These values index NAMES, HOOKS, g_counts and g_real alike, so their order must agree.
enum Routine { HEAP_ALLOC, HEAP_REALLOC, LOCAL_ALLOC, LOCAL_REALLOC, GLOBAL_ALLOC, GLOBAL_REALLOC, VIRTUAL_ALLOC,
               MALLOC, CALLOC, REALLOC, OPERATOR_NEW, OPERATOR_NEW_ARRAY, ROUTINES };

const char* const NAMES[ROUTINES] = {"HeapAlloc",   "HeapReAlloc", "LocalAlloc", "LocalReAlloc", "GlobalAlloc",
                                     "GlobalReAlloc", "VirtualAlloc", "malloc",   "calloc",       "realloc",
                                     "??2@YAPAXI@Z", "??_U@YAPAXI@Z"};

int g_counts[ROUTINES];
void* g_real[ROUTINES];

// F must be the routine's exact type, calling convention included, since the cast checks nothing.
template <class F>
F real(Routine r) {
  return reinterpret_cast<F>(g_real[r]);
}

// The count goes up before the call, so an allocation that fails is counted too.
LPVOID WINAPI hook_heap_alloc(HANDLE h, DWORD f, SIZE_T n) {
  ++g_counts[HEAP_ALLOC];
  return real<decltype(&HeapAlloc)>(HEAP_ALLOC)(h, f, n);
}
LPVOID WINAPI hook_heap_realloc(HANDLE h, DWORD f, LPVOID p, SIZE_T n) {
  ++g_counts[HEAP_REALLOC];
  return real<decltype(&HeapReAlloc)>(HEAP_REALLOC)(h, f, p, n);
}
HLOCAL WINAPI hook_local_alloc(UINT f, SIZE_T n) {
  ++g_counts[LOCAL_ALLOC];
  return real<decltype(&LocalAlloc)>(LOCAL_ALLOC)(f, n);
}
HLOCAL WINAPI hook_local_realloc(HLOCAL p, SIZE_T n, UINT f) {
  ++g_counts[LOCAL_REALLOC];
  return real<decltype(&LocalReAlloc)>(LOCAL_REALLOC)(p, n, f);
}
HGLOBAL WINAPI hook_global_alloc(UINT f, SIZE_T n) {
  ++g_counts[GLOBAL_ALLOC];
  return real<decltype(&GlobalAlloc)>(GLOBAL_ALLOC)(f, n);
}
HGLOBAL WINAPI hook_global_realloc(HGLOBAL p, SIZE_T n, UINT f) {
  ++g_counts[GLOBAL_REALLOC];
  return real<decltype(&GlobalReAlloc)>(GLOBAL_REALLOC)(p, n, f);
}
LPVOID WINAPI hook_virtual_alloc(LPVOID p, SIZE_T n, DWORD t, DWORD f) {
  ++g_counts[VIRTUAL_ALLOC];
  return real<decltype(&VirtualAlloc)>(VIRTUAL_ALLOC)(p, n, t, f);
}
void* __cdecl hook_malloc(size_t n) {
  ++g_counts[MALLOC];
  return real<void*(__cdecl*)(size_t)>(MALLOC)(n);
}
void* __cdecl hook_calloc(size_t n, size_t m) {
  ++g_counts[CALLOC];
  return real<void*(__cdecl*)(size_t, size_t)>(CALLOC)(n, m);
}
void* __cdecl hook_realloc(void* p, size_t n) {
  ++g_counts[REALLOC];
  return real<void*(__cdecl*)(void*, size_t)>(REALLOC)(p, n);
}
void* __cdecl hook_new(size_t n) {
  ++g_counts[OPERATOR_NEW];
  return real<void*(__cdecl*)(size_t)>(OPERATOR_NEW)(n);
}
void* __cdecl hook_new_array(size_t n) {
  ++g_counts[OPERATOR_NEW_ARRAY];
  return real<void*(__cdecl*)(size_t)>(OPERATOR_NEW_ARRAY)(n);
}

void* const HOOKS[ROUTINES] = {
    reinterpret_cast<void*>(hook_heap_alloc),     reinterpret_cast<void*>(hook_heap_realloc),
    reinterpret_cast<void*>(hook_local_alloc),    reinterpret_cast<void*>(hook_local_realloc),
    reinterpret_cast<void*>(hook_global_alloc),   reinterpret_cast<void*>(hook_global_realloc),
    reinterpret_cast<void*>(hook_virtual_alloc),  reinterpret_cast<void*>(hook_malloc),
    reinterpret_cast<void*>(hook_calloc),         reinterpret_cast<void*>(hook_realloc),
    reinterpret_cast<void*>(hook_new),            reinterpret_cast<void*>(hook_new_array),
};

}  // namespace

bool AllocationWatch::attach(void* module) {
  // Undoes an earlier attach first: on the same module, the hooks would otherwise be saved as the
  // originals and call themselves without end.
  detach();
  module_ = module;
  each_import(module, NAMES, ROUTINES, [&](int r, void** slot) {
    // Saved before the slot is written, so a hook has its routine to call from the first use.
    g_real[r] = *slot;
    patched_[slot] = *slot;
    write_slot(slot, HOOKS[r]);
  });
  // And the copies some runtimes make of them at load, which call past
  // the import table.
  for (int r = 0; r < ROUTINES; ++r)
    if (g_real[r])
      each_data_pointer(module, g_real[r], [&](void** slot) {
        // Keeps the value saved first, which is the one detach puts back.
        if (patched_.count(slot)) return;
        patched_[slot] = *slot;
        write_slot(slot, HOOKS[r]);
      });
  reset();
  return true;
}

void AllocationWatch::detach() {
  // g_real stays set, so a hook reached through a pointer copied elsewhere still finds the real
  // routine.
  for (auto& [slot, original] : patched_) write_slot(slot, original);
  patched_.clear();
  module_ = nullptr;
}

void AllocationWatch::reset() { std::memset(g_counts, 0, sizeof g_counts); }

std::map<std::string, int> AllocationWatch::counts() const {
  std::map<std::string, int> out;
  // Routines with no calls are left out: two malloc calls and one HeapAlloc give just HeapAlloc 1
  // and malloc 2.
  for (int r = 0; r < ROUTINES; ++r)
    if (g_counts[r]) out[NAMES[r]] = g_counts[r];
  return out;
}

}  // namespace bench
