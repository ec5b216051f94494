// Watches a loaded gauge's library calls (LoadLibraryA, GetModuleHandleA,
// GetProcAddress, FreeLibrary) by pointing its own import slots at
// recording wrappers that pass each call on unchanged.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace frostpane_tests {

struct LibraryCall {
  std::string routine;
  std::string name;  // the library or export name; empty for FreeLibrary
  HMODULE module;    // the result, or FreeLibrary's argument
};

// Patches `gauge`'s imports from KERNEL32; false when one was not found.
bool watch_library_calls(HMODULE gauge);
std::vector<LibraryCall>& library_calls();
// How many recorded calls of `routine` there are from `mark` on.
int count_calls(const std::string& routine, size_t mark = 0);

}  // namespace frostpane_tests
