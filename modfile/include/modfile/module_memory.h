// What the record walks and the checks of the records read: a module's
// image at its 32-bit addresses, as the loaded module in the process that
// hosts it, or as the file mapped by the bench (mapped_image.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace modfile {

// The longest name the host and the bench read from a module (the gauge's,
// a variable's, a sound's): this many bytes before its NUL.
constexpr size_t MAX_NAME_BYTES = 256;

class ModuleMemory {
 public:
  virtual ~ModuleMemory() = default;
  // True when [address, address + size) lies inside the module image.
  virtual bool inside(uint32_t address, uint64_t size) const = 0;
  // True when address lies in an executable section of the image.
  virtual bool in_code(uint32_t address) const = 0;
  // Copies `size` bytes from `address`; only once inside() has said yes.
  virtual void copy(uint32_t address, void* to, size_t size) const = 0;

  template <class Record>
  Record read(uint32_t address) const {
    Record r;
    copy(address, &r, sizeof r);
    return r;
  }
  // The word at address, or 0 when it is not inside the image.
  uint32_t word_at(uint32_t address) const;
  // The text at address: up to its NUL, at most `most` bytes, and only as
  // far as the image goes. `ended`, when given, says whether the NUL came
  // within those.
  std::string text_at(uint32_t address, size_t most, bool* ended = nullptr) const;
};

}  // namespace modfile
