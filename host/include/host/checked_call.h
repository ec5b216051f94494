// Every call into a module goes through this thunk, which compares the
// stack pointer and the callee-saved registers before and after, so that
// a routine with the wrong calling convention is named instead of
// corrupting the host's stack. The thunk restores both either way.
#pragma once

#include <cstdint>

namespace host {

struct CheckedCall {
  void* routine = nullptr;
  uint32_t count = 0;    // argument words pushed, at most 4
  uint32_t args[4] = {};
  uint32_t eax = 0;       // the routine's 32-bit result
  uint32_t edx = 0;
  double st0 = 0;         // its 64-bit float result, when `floating`
  uint32_t floating = 0;
  uint32_t esp_after = 0;
  uint32_t saved[4] = {};  // ebx, esi, edi, ebp before the call
  uint32_t after[4] = {};  // and after it
  uint32_t esp_before = 0;
  CheckedCall* outer = nullptr;

  // Bytes of its arguments the routine left on the stack (negative: it
  // removed more than it was given).
  int32_t left_on_stack() const { return int32_t(esp_before - esp_after); }
  // Names of the callee-saved registers it did not restore, or "".
  const char* clobbered() const;
};

extern "C" void host_checked_call(CheckedCall* call);
// The innermost call in progress; a fault that abandons calls resets it.
extern "C" CheckedCall* host_checked_current;

}  // namespace host
