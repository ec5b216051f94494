/*
 * Redirects four KERNEL32 imports of a loaded gauge to wrappers that note the call in one shared
 * list. Patching walks the module's import directory in memory and overwrites the matching address
 * slots. The wrappers themselves call through this program's own imports, which stay unpatched, so
 * they do not re-enter themselves. Tests then read the list directly or count entries from a
 * remembered index.
 */
#include "library_calls.h"

#include <cstring>

namespace frostpane_tests {
namespace {

// A name argument may be a small integer instead of a pointer, and reading that as a string would
// fault. Ordinal 3 becomes "#3", and null becomes an empty string.
std::string text(LPCSTR name) {
  if (!name) return "";
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

HMODULE WINAPI watched_load(LPCSTR name) {
  HMODULE m = LoadLibraryA(name);
  library_calls().push_back({"LoadLibraryA", text(name), m});
  return m;
}

HMODULE WINAPI watched_find(LPCSTR name) {
  HMODULE m = GetModuleHandleA(name);
  library_calls().push_back({"GetModuleHandleA", text(name), m});
  return m;
}

FARPROC WINAPI watched_lookup(HMODULE m, LPCSTR name) {
  FARPROC p = GetProcAddress(m, name);
  // Keeps the module when the export was found and null when it was not, so a failed lookup shows
  // in the record.
  library_calls().push_back({"GetProcAddress", text(name), p ? m : nullptr});
  return p;
}

BOOL WINAPI watched_free(HMODULE m) {
  // Recorded before the call, with the handle as passed in; the result of the free is not kept.
  library_calls().push_back({"FreeLibrary", "", m});
  return FreeLibrary(m);
}

struct Watched {
  const char* name;
  void* wrapper;
};

const Watched WATCHED[] = {
    {"LoadLibraryA", reinterpret_cast<void*>(&watched_load)},
    {"GetModuleHandleA", reinterpret_cast<void*>(&watched_find)},
    {"GetProcAddress", reinterpret_cast<void*>(&watched_lookup)},
    {"FreeLibrary", reinterpret_cast<void*>(&watched_free)},
};

}  // namespace

std::vector<LibraryCall>& library_calls() {
  // Built on first use and shared by the wrappers and the tests. The reference stays valid, but
  // watch_library_calls empties the list.
  static std::vector<LibraryCall> calls;
  return calls;
}

int count_calls(const std::string& routine, size_t mark) {
  int n = 0;
  // The comparison adds 1 for a match and 0 otherwise. A mark at or past the end gives 0.
  for (size_t i = mark; i < library_calls().size(); ++i) n += library_calls()[i].routine == routine;
  return n;
}

bool watch_library_calls(HMODULE gauge) {
  // Starts each watched gauge with an empty list, so indexes count from its own first call.
  library_calls().clear();
  auto* base = reinterpret_cast<uint8_t*>(gauge);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int patched = 0;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<char*>(base + d->Name), "KERNEL32.dll") != 0) continue;
    // The loader overwrites the address slots but leaves this name table readable, so the two are
    // walked in step: the name at index i tells what slot i calls.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal has no name record to follow.
      if (IMAGE_SNAP_BY_ORDINAL32(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Watched& w : WATCHED) {
        if (std::strcmp(reinterpret_cast<char*>(by_name->Name), w.name) != 0) continue;
        DWORD old;
        // The slot may lie in a read-only page, so it is made writable for the one 4-byte store
        // and then given back its former protection.
        VirtualProtect(&slots->u1.Function, 4, PAGE_READWRITE, &old);
        slots->u1.Function = DWORD(reinterpret_cast<uintptr_t>(w.wrapper));
        VirtualProtect(&slots->u1.Function, 4, old, &old);
        ++patched;
      }
    }
  }
  // Four wrappers need four patched slots. A gauge that lacks one of these imports gives 3 and so
  // false.
  return patched == int(sizeof WATCHED / sizeof WATCHED[0]);
}

}  // namespace frostpane_tests
