// The PE headers, sections, exports, imports and TLS list of a module file.
#include "modfile/pe_file.h"

#include <cstdio>
#include <cstring>

#include "modfile/little_endian.h"

namespace modfile {
namespace {

// Parses a 32-bit DLL's headers from its bytes into a PeFile without loading it. parse_pe checks
// the headers in file order and refuses the file at the first fault, then reads the section table,
// which has to come before the exports, imports and TLS list because file_offset uses it to turn
// their RVAs into file positions. A broken entry in those later tables mostly just ends its list,
// keeping what was read so far.
constexpr uint16_t MACHINE_I386 = 0x14c;
constexpr uint16_t MACHINE_AMD64 = 0x8664;
constexpr uint16_t CHARACTERISTIC_DLL = 0x2000;
constexpr uint16_t OPTIONAL_MAGIC_PE32 = 0x10b;
constexpr uint16_t OPTIONAL_MAGIC_PE32_PLUS = 0x20b;

struct Reader {
  const std::vector<uint8_t>& b;
  // To be asked before u16 or u32, which check nothing. The sum is 64 bits wide, so 32-bit offsets
  // from the file cannot wrap it.
  bool has(uint64_t off, uint64_t len) const { return off + len <= b.size(); }
  uint16_t u16(uint64_t off) const { return le16(b.data() + off); }
  uint32_t u32(uint64_t off) const { return le32(b.data() + off); }
};

// A NUL-terminated name at an RVA, bounded so a wild table cannot run away.
bool read_name(const PeFile& pe, uint32_t rva, std::string& out) {
  int64_t off = pe.file_offset(rva, 1);
  if (off < 0) return false;
  out.clear();
  // Accepts names of up to 255 characters; without a NUL by then, or before the file ends, the
  // name is rejected.
  for (uint64_t i = uint64_t(off); i < pe.bytes.size() && out.size() < 256; ++i) {
    if (pe.bytes[i] == 0) return true;
    out.push_back(char(pe.bytes[i]));
  }
  return false;
}

}  // namespace

const PeSection* PeFile::section_at(uint32_t rva, uint32_t length) const {
  for (const PeSection& s : sections) {
    // Measures by the extent in memory, so an RVA in a zero-filled tail still belongs to the
    // section, though file_offset gives -1 for it.
    uint64_t span = s.virtual_size ? s.virtual_size : s.raw_size;
    if (rva >= s.virtual_address && uint64_t(rva) + length <= uint64_t(s.virtual_address) + span) return &s;
  }
  return nullptr;
}

int64_t PeFile::file_offset(uint32_t rva, uint32_t length) const {
  for (const PeSection& s : sections) {
    // The smaller of the two sizes, or the raw size when the virtual one is 0. With 0x200 raw
    // bytes and a virtual size of 0x3000, an RVA 0x200 into the section has no byte in the file.
    uint64_t span = s.raw_size < s.virtual_size || s.virtual_size == 0 ? s.raw_size : s.virtual_size;
    if (rva >= s.virtual_address && uint64_t(rva) + length <= uint64_t(s.virtual_address) + span) {
      uint64_t off = uint64_t(s.raw_offset) + (rva - s.virtual_address);
      if (off + length <= bytes.size()) return int64_t(off);
      return -1;
    }
  }
  return -1;
}

bool parse_pe(std::vector<uint8_t> bytes, PeFile& pe, std::string& reason) {
  pe = PeFile{};
  pe.bytes = std::move(bytes);
  // Holds a reference to pe.bytes, so it is made after the move, and the vector must not be
  // replaced while it is in use.
  Reader r{pe.bytes};
  if (!r.has(0, 64) || pe.bytes[0] != 'M' || pe.bytes[1] != 'Z') {
    reason = "not a Windows module (no MZ header)";
    return false;
  }
  uint32_t pe_off = r.u32(0x3c);
  // 24 bytes cover the 4-byte signature and the 20-byte file header, whose fields are read next
  // without further checks.
  if (!r.has(pe_off, 24) || std::memcmp(&pe.bytes[pe_off], "PE\0\0", 4) != 0) {
    reason = "not a Windows module (no PE header; truncated or damaged file)";
    return false;
  }
  pe.machine = r.u16(pe_off + 4);
  uint16_t section_count = r.u16(pe_off + 6);
  uint16_t optional_size = r.u16(pe_off + 20);
  uint16_t characteristics = r.u16(pe_off + 22);
  uint64_t opt = pe_off + 24;
  if (pe.machine == MACHINE_AMD64) {
    reason = "a 64-bit module; gauges are 32-bit (i386) DLLs";
    return false;
  }
  if (pe.machine != MACHINE_I386) {
    reason = "built for another processor (machine 0x" + [&] {
      char s[8];
      std::snprintf(s, sizeof s, "%x", pe.machine);
      return std::string(s);
    }() + "); gauges are 32-bit (i386) DLLs";
    return false;
  }
  pe.is_dll = characteristics & CHARACTERISTIC_DLL;
  if (!pe.is_dll) {
    reason = "a program, not a DLL; gauges are DLLs";
    return false;
  }
  // 96 bytes of fixed fields and two 8-byte directory entries, export and import, are the least
  // accepted.
  if (optional_size < 96 + 16 || !r.has(opt, optional_size)) {
    reason = "damaged module (optional header truncated)";
    return false;
  }
  uint16_t magic = r.u16(opt);
  if (magic == OPTIONAL_MAGIC_PE32_PLUS) {
    reason = "a 64-bit module; gauges are 32-bit (i386) DLLs";
    return false;
  }
  if (magic != OPTIONAL_MAGIC_PE32) {
    reason = "damaged module (unknown optional header)";
    return false;
  }
  // The offsets from here on hold for the PE32 layout only; PE32+ places several of these fields
  // and the directories elsewhere, so the magic is settled first.
  pe.image_base = r.u32(opt + 28);
  pe.os_major = r.u16(opt + 40);
  pe.os_minor = r.u16(opt + 42);
  pe.subsystem_major = r.u16(opt + 48);
  pe.subsystem_minor = r.u16(opt + 50);
  pe.size_of_image = r.u32(opt + 56);
  pe.size_of_headers = r.u32(opt + 60);
  uint32_t dir_count = r.u32(opt + 92);
  auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
    rva = size = 0;
    // A directory must be within both the declared count and the header's size, else it reads as
    // absent. With an optional_size of 112, index 1 ends at 96 + 16 = 112 and is read, while index
    // 2 would need 120 and gives zeros.
    if (index >= dir_count || 96 + 8 * (index + 1) > optional_size) return;
    rva = r.u32(opt + 96 + 8 * index);
    size = r.u32(opt + 96 + 8 * index + 4);
  };

  // The section table starts where the header says it ends, not after a fixed length.
  uint64_t sec = opt + optional_size;
  if (!r.has(sec, uint64_t(section_count) * 40)) {
    reason = "damaged module (section table truncated)";
    return false;
  }
  for (uint16_t i = 0; i < section_count; ++i) {
    uint64_t s = sec + 40 * i;
    PeSection ps;
    // A name that fills all 8 bytes has no NUL, hence the bounded length.
    ps.name.assign(reinterpret_cast<const char*>(&pe.bytes[s]), strnlen(reinterpret_cast<const char*>(&pe.bytes[s]), 8));
    ps.virtual_size = r.u32(s + 8);
    ps.virtual_address = r.u32(s + 12);
    ps.raw_size = r.u32(s + 16);
    ps.raw_offset = r.u32(s + 20);
    ps.characteristics = r.u32(s + 36);
    pe.sections.push_back(ps);
  }

  uint32_t exp_rva, exp_size;
  directory(0, exp_rva, exp_size);
  if (exp_rva) {
    int64_t e = pe.file_offset(exp_rva, 40);
    if (e < 0) {
      reason = "damaged module (export directory outside the file)";
      return false;
    }
    uint32_t name_count = r.u32(e + 24);
    uint32_t functions = r.u32(e + 28);
    uint32_t names = r.u32(e + 32);
    uint32_t ordinals = r.u32(e + 36);
    uint32_t function_count = r.u32(e + 20);
    for (uint32_t i = 0; i < name_count && i < 4096; ++i) {
      int64_t n = pe.file_offset(names + 4 * i, 4);
      int64_t o = pe.file_offset(ordinals + 2 * i, 2);
      if (n < 0 || o < 0) break;
      // Names and ordinals run in parallel: name i has its function's index at ordinals[i], and
      // that index picks the RVA from the function table. The index counts from 0, without the
      // export ordinal base.
      uint16_t index = r.u16(o);
      int64_t f = pe.file_offset(functions + 4 * index, 4);
      std::string name;
      if (index >= function_count || f < 0 || !read_name(pe, r.u32(n), name)) break;
      pe.exports[name] = r.u32(f);
    }
  }

  uint32_t imp_rva, imp_size;
  directory(1, imp_rva, imp_size);
  // Descriptors are 20 bytes each; one without a name RVA ends the list, and the cap of 256 bounds
  // a list that lacks its end.
  for (uint32_t i = 0; imp_rva && i < 256; ++i) {
    int64_t d = pe.file_offset(imp_rva + 20 * i, 20);
    if (d < 0) break;
    uint32_t name_rva = r.u32(d + 12);
    if (name_rva == 0) break;
    std::string name;
    if (!read_name(pe, name_rva, name)) break;
    pe.imports.push_back(name);
    // The look-up list (OriginalFirstThunk), or the address list when a
    // linker wrote only that.
    uint32_t thunks = r.u32(d) ? r.u32(d) : r.u32(d + 16);
    for (uint32_t k = 0; thunks && k < 4096; ++k) {
      int64_t t = pe.file_offset(thunks + 4 * k, 4);
      if (t < 0) break;
      uint32_t entry = r.u32(t);
      if (entry == 0) break;
      std::string function;
      // The high bit marks an import by ordinal: 0x80000005 becomes "#5". Otherwise the entry is
      // the RVA of a 16-bit hint followed by the name, so the name starts 2 bytes on.
      if (entry & 0x80000000u)
        function = "#" + std::to_string(entry & 0xFFFF);
      else if (!read_name(pe, entry + 2, function))
        break;
      pe.imported_functions.push_back({name, function});
    }
  }

  directory(2, pe.resource_rva, pe.resource_size);
  directory(5, pe.relocation_rva, pe.relocation_size);

  uint32_t tls_size;
  directory(9, pe.tls_rva, tls_size);
  // A TLS directory that the file does not hold leaves the callbacks empty but does not refuse the
  // module; tls_rva keeps its value.
  if (int64_t t = pe.tls_rva ? pe.file_offset(pe.tls_rva, 24) : -1; t >= 0) {
    // AddressOfCallBacks is an address, not an RVA.
    uint32_t list = r.u32(t + 12);
    // The comparison keeps the subtraction from wrapping and also skips a null list. With image
    // base 0x10000000, a list at 0x10002000 is looked up at RVA 0x2000.
    for (uint32_t k = 0; list >= pe.image_base && k < 64; ++k) {
      int64_t c = pe.file_offset(list - pe.image_base + 4 * k, 4);
      if (c < 0 || r.u32(c) == 0) break;
      pe.tls_callbacks.push_back(r.u32(c));
    }
  }
  return true;
}

}  // namespace modfile
