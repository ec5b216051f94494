/*
 * Builds file paths from environment variables and reads values out of a PE file without loading
 * it as a module. The constructor parses the file; the readers then subtract image_base from a
 * virtual address to look up a file offset or section. An address with no file data makes u32
 * throw, while text just stops there.
 */
#include "module_files.h"

#include "host/wide_path.h"
#include "modfile/file_io.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

std::string environment(const char* name, const std::string& otherwise) {
  const wchar_t* value = _wgetenv(host::widen(name).c_str());
  return value ? host::narrow(value) : otherwise;
}

std::string module_path(const std::string& name) {
  return environment("GAUGE_MODULE_DIR", ".") + "/" + name + ".gau";
}

std::string fixture_path(const std::string& name) {
  return environment("GAUGE_FIXTURE_DIR", ".") + "/" + name + ".gau";
}

std::string temp_path(const std::string& name) {
  return environment("TEMP", ".") + "/" + name;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = modfile::open_file(path, "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

ModuleFile::ModuleFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string reason;
  // Parsing runs only if the read succeeded, so reason comes from the step that failed.
  if (!modfile::read_file(path, bytes, reason) || !modfile::parse_pe(std::move(bytes), pe, reason))
    throw std::runtime_error(path + ": " + reason);
}

uint32_t ModuleFile::export_va(const std::string& name) const {
  auto it = pe.exports.find(name);
  if (it == pe.exports.end()) throw std::runtime_error("no export " + name);
  // The export table holds offsets from the image base, while the readers take full addresses.
  return pe.image_base + it->second;
}

uint32_t ModuleFile::u32(uint32_t va) const {
  int64_t off = pe.file_offset(va - pe.image_base, 4);
  if (off < 0) throw std::runtime_error("address outside the file's data");
  const uint8_t* p = &pe.bytes[size_t(off)];
  // Little-endian, built byte by byte so the offset needs no alignment: 78 56 34 12 gives
  // 0x12345678.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string ModuleFile::text(uint32_t va) const {
  std::string s;
  for (;; ++va) {
    int64_t off = pe.file_offset(va - pe.image_base, 1);
    // The length test precedes the append, so unterminated text stops at 257 characters.
    if (off < 0 || pe.bytes[size_t(off)] == 0 || s.size() > 256) return s;
    s.push_back(char(pe.bytes[size_t(off)]));
  }
}

bool ModuleFile::zero(uint32_t va, uint32_t size) const {
  // Whole words are read, so a size of 6 checks 8 bytes; size 0 is true.
  for (uint32_t i = 0; i < size; i += 4)
    if (u32(va + i) != 0) return false;
  return true;
}

std::string ModuleFile::section_of(uint32_t va) const {
  uint32_t rva = va - pe.image_base;
  // The end is exclusive, so an address just past a section does not match it.
  for (const modfile::PeSection& s : pe.sections)
    if (rva >= s.virtual_address && rva < s.virtual_address + s.virtual_size) return s.name;
  return "";
}

}  // namespace testing_support
