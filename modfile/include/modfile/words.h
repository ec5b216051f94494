// Numbers as every message of the host and the bench writes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace modfile {

// A pointer as the 32-bit word the module holds.
inline uint32_t word(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// An address, as the call log and the fault texts show it: 0x0040123c.
inline std::string hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08x", v);
  return s;
}

// A field's value, as short as it goes: 0x13.
inline std::string hex_value(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%x", v);
  return s;
}

}  // namespace modfile
