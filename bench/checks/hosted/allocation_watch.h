// Counts heap allocations a module makes, by patching the module's import
// address table for the allocation routines. Only allocations made through
// the module's own imports are seen, which is every allocation its code
// can make without carrying an allocator of its own.
#pragma once

#include <map>
#include <string>

namespace bench {

struct AllocationWatch {
  // Patches the imports of `module`; false when the import table cannot
  // be read.
  bool attach(void* module);
  void detach();
  // Calls since the last reset, by routine name.
  std::map<std::string, int> counts() const;
  void reset();
  ~AllocationWatch() { detach(); }

 private:
  void* module_ = nullptr;
  std::map<void**, void*> patched_;  // IAT slot -> original routine
};

}  // namespace bench
