// What a module file says of itself before anything loads it: is it a
// 32-bit DLL, what does it export and import. Every offset is checked
// against the file's size before it is used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace modfile {

struct PeSection {
  std::string name;
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_offset = 0;
  uint32_t raw_size = 0;
  uint32_t characteristics = 0;
  bool executable() const { return characteristics & 0x20000000; }
  bool writable() const { return characteristics & 0x80000000; }
};

struct PeFile {
  uint16_t machine = 0;
  bool is_dll = false;
  uint32_t image_base = 0;
  uint32_t size_of_image = 0;
  uint32_t size_of_headers = 0;
  // The resource and base-relocation directories, as RVA and size.
  uint32_t resource_rva = 0, resource_size = 0;
  uint32_t relocation_rva = 0, relocation_size = 0;
  std::vector<PeSection> sections;
  std::map<std::string, uint32_t> exports;  // name -> RVA
  std::vector<std::string> imports;         // DLL names, as written
  // Every imported function: its DLL as written, and its name, or "#N"
  // for one imported by ordinal N.
  struct Import {
    std::string dll;
    std::string function;
  };
  std::vector<Import> imported_functions;
  // The optional header's version fields.
  uint16_t os_major = 0, os_minor = 0, subsystem_major = 0, subsystem_minor = 0;
  // The TLS directory (zero when there is none) and the callbacks its
  // list names, as addresses; at most 64 are read.
  uint32_t tls_rva = 0;
  std::vector<uint32_t> tls_callbacks;
  std::vector<uint8_t> bytes;

  // The section holding [rva, rva + length), or null.
  const PeSection* section_at(uint32_t rva, uint32_t length = 1) const;
  // File offset of an RVA, or -1 when no section holds that many bytes.
  int64_t file_offset(uint32_t rva, uint32_t length) const;
};

// Fills `pe` from the file's bytes; false with a user-facing reason.
bool parse_pe(std::vector<uint8_t> bytes, PeFile& pe, std::string& reason);

}  // namespace modfile
