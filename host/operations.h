// The operation table the host hands to every module, and the one host
// that its entries act on.
#pragma once

#include <cstdio>
#include <string>

#include "host.h"
#include "panels.h"

namespace host {

// Room beyond the slots any gauge uses; every slot not implemented traps.
constexpr unsigned TABLE_SLOTS = 128;

struct OperationTable {
  PANELS panels;
  void* more[TABLE_SLOTS - PANELS_USED_SLOTS];
};
static_assert(sizeof(OperationTable) == 4 * TABLE_SLOTS);

struct Host::Ops {
  static Host* current;
  static OperationTable* table();
  // Called from a trapped slot: records the fault and returns to the host
  // call that entered the module; the slot's arguments are unknown, so
  // returning to the module is not possible.
  [[noreturn]] static void trap(unsigned slot);
  // Sees a fault of the module's own code on a thread the module started.
  // Nothing of the host's is there to take it back, and the module may
  // have replaced the process's unhandled-exception filter, so a driver
  // that must not hand it to the system's debugger ends the process here.
  static void (*thread_fault)(void* exception_pointers);
};

// A crash as words: the exception by name, what it read or wrote, where
// (the module at which offset, the host while following which of the
// module's pointers, a system DLL, or nowhere) and in which call.
std::string crash_words(const void* exception_pointers);

// Addresses as the call log and the fault texts show them.
inline uint32_t word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }
inline std::string hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08x", v);
  return s;
}

}  // namespace host
