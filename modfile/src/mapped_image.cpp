// A module file mapped at a base as a loader maps it, and its resources.
#include "modfile/mapped_image.h"

#include <algorithm>
#include <cstring>

#include "modfile/little_endian.h"

namespace modfile {
namespace {

// Lays a parsed PE file out in one byte vector, where an index is an RVA, and looks up resources
// in the result. map_image copies the headers and sections first; relocate then patches the copied
// words for the new base and notes each 32-bit one in pointer_slots. Both look-ups go down the
// resource tree by type, then number or name, then language, and end in data_entry. The small
// readers and put32 check no bounds, so a caller must have checked the offset.
uint32_t u32(const std::vector<uint8_t>& b, uint64_t at) { return le32(b.data() + at); }
uint16_t u16(const std::vector<uint8_t>& b, uint64_t at) { return le16(b.data() + at); }
void put32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A section with no virtual size takes its raw size as its extent in memory.
uint64_t span_of(const PeSection& s) { return s.virtual_size ? s.virtual_size : s.raw_size; }

// The fix-ups of the relocation directory, as a 32-bit loader makes them.
bool relocate(const PeFile& pe, uint32_t delta, MappedImage& m, std::string& reason) {
  std::vector<uint8_t>& b = m.bytes;
  // Held in 64 bits so that the sum of two 32-bit fields cannot wrap and slip under the size
  // check.
  uint64_t at = pe.relocation_rva, end = uint64_t(pe.relocation_rva) + pe.relocation_size;
  if (!pe.relocation_rva) return true;
  if (end > b.size()) {
    reason = "damaged module (its base relocations lie past the end of the image)";
    return false;
  }
  // Each block is an 8-byte head, page RVA and block size, followed by 16-bit entries. The size
  // counts the head, so a block of 12 bytes holds two entries.
  while (at + 8 <= end) {
    uint32_t page = u32(b, at), size = u32(b, at + 4);
    if (size == 0 && page == 0) break;
    // A size below 8 would not even cover the head, and a size of 0 with a nonzero page would keep
    // `at` from moving on.
    if (size < 8 || at + size > end) {
      reason = "damaged module (a base-relocation block of " + std::to_string(size) + " bytes at RVA " +
               std::to_string(at) + " does not fit its directory)";
      return false;
    }
    for (uint64_t e = at + 8; e + 2 <= at + size; e += 2) {
      uint16_t entry = u16(b, e);
      uint32_t type = entry >> 12;
      // The top four bits are the type and the low twelve the offset in the page: entry 0x3004 in
      // page 0x1000 is type 3 at RVA 0x1004.
      uint64_t where = uint64_t(page) + (entry & 0xfff);
      if (type == 0) continue;  // padding
      uint64_t width = type == 3 ? 4 : 2;
      if (type > 3) {
        reason = "damaged module (a base relocation of type " + std::to_string(type) +
                 ", which a 32-bit module does not use)";
        return false;
      }
      if (where + width > b.size()) {
        reason = "damaged module (a base relocation at RVA " + std::to_string(where) + " lies past the end of the image)";
        return false;
      }
      if (type == 3) {
        // The addition wraps modulo 2^32, so a move to a lower base works as well: with delta
        // 0xfff00000, 0x00501000 becomes 0x00401000.
        put32(b, where, u32(b, where) + delta);
        m.pointer_slots.push_back(uint32_t(where));
      } else {
        // Type 1 fixes the upper half of an address and type 2 the lower. These 16-bit places are
        // not recorded as pointer slots.
        uint16_t half = type == 1 ? uint16_t(delta >> 16) : uint16_t(delta);
        uint16_t v = uint16_t(u16(b, where) + half);
        b[where] = uint8_t(v), b[where + 1] = uint8_t(v >> 8);
      }
    }
    at += size;
  }
  return true;
}

// A resource's data entry at `entry`: where its bytes lie, inside the image.
ResourceFind data_entry(const MappedImage& image, uint64_t entry, Resource& out, std::string& why) {
  if (entry + 16 > image.bytes.size()) {
    why = "its resource directory is damaged (a data entry lies past the end of the image)";
    return ResourceFind::damaged;
  }
  // The data entry holds an RVA, unlike the directory offsets above it, which count from the
  // resource root; so the base is added here and not the root.
  out.address = image.base + u32(image.bytes, entry);
  out.size = u32(image.bytes, entry + 4);
  if (!image.inside(out.address, out.size)) {
    why = "claims " + std::to_string(out.size) + " bytes, which run past the end of the module image";
    return ResourceFind::damaged;
  }
  return ResourceFind::found;
}

}  // namespace

bool MappedImage::inside(uint32_t address, uint64_t size) const {
  // The first test keeps `address - base` from wrapping. A size of 0 is accepted right at the end
  // of the image.
  return address >= base && uint64_t(address - base) + size <= bytes.size();
}

bool MappedImage::in_code(uint32_t address) const {
  if (!inside(address, 1)) return false;
  // The first section that covers the address decides. Headers and gaps between sections belong to
  // none and so are not code.
  for (const PeSection& s : sections)
    if (address - base >= s.virtual_address && address - base < uint64_t(s.virtual_address) + span_of(s))
      return s.executable();
  return false;
}

void MappedImage::copy(uint32_t address, void* to, size_t size) const {
  std::memcpy(to, bytes.data() + (address - base), size);
}

bool map_image(const PeFile& pe, uint32_t base, MappedImage& m, std::string& reason) {
  // Clears what an earlier mapping left, pointer_slots included. After a failure `m` may be partly
  // filled and is not to be used.
  m = MappedImage{};
  if (!base) base = pe.image_base;
  if (pe.size_of_image == 0 || pe.size_of_image > MAX_IMAGE_BYTES) {
    reason = "its image would be " + std::to_string(pe.size_of_image) + " bytes; the bench maps modules of 1 byte to " +
             std::to_string(MAX_IMAGE_BYTES >> 20) + " MiB";
    return false;
  }
  // Keeps base plus any offset in the image within 32 bits. An image ending exactly at 4 GiB is
  // still allowed, as its last byte is at 0xffffffff.
  if (uint64_t(base) + pe.size_of_image > 0x100000000ull) {
    reason = "damaged module (its image would end past the 4 GiB a 32-bit process has)";
    return false;
  }
  m.base = base;
  m.sections = pe.sections;
  m.resource_rva = pe.resource_rva;
  // Zero filling comes first: whatever the file does not supply, such as the tail of a section
  // larger in memory than on disk, must read as zero.
  m.bytes.assign(pe.size_of_image, 0);
  // The smallest of the three, so the copy neither reads past the file nor writes past the image.
  uint64_t headers = std::min<uint64_t>({pe.size_of_headers, pe.bytes.size(), pe.size_of_image});
  std::memcpy(m.bytes.data(), pe.bytes.data(), headers);
  for (const PeSection& s : pe.sections) {
    if (uint64_t(s.virtual_address) + span_of(s) > pe.size_of_image) {
      reason = "damaged module (section " + s.name + " lies past the end of its image)";
      return false;
    }
    // Raw data is usually padded to the file alignment: with a virtual size of 0x1234 and a raw
    // size of 0x1400 only 0x1234 bytes are copied, so padding does not spill beyond the section.
    uint64_t raw = std::min<uint64_t>(s.raw_size, span_of(s));
    if (raw && uint64_t(s.raw_offset) + raw > pe.bytes.size()) {
      reason = "damaged module (the data of section " + s.name + " lies past the end of the file)";
      return false;
    }
    if (raw) std::memcpy(m.bytes.data() + s.virtual_address, pe.bytes.data() + s.raw_offset, raw);
  }
  // Runs after the sections are in place, since both the relocation table and the words it fixes
  // are read from the mapped bytes. It runs for a delta of 0 too, which changes no word but still
  // fills pointer_slots.
  return relocate(pe, base - pe.image_base, m, reason);
}

ResourceFind find_resource(const MappedImage& image, uint32_t type, uint32_t id, Resource& out, std::string& why) {
  // The directory's offsets count from its start; every read is bounded.
  const std::vector<uint8_t>& b = image.bytes;
  auto damaged = [&](const std::string& what) {
    why = "its resource directory is damaged (" + what + ")";
    return ResourceFind::damaged;
  };
  uint64_t root = image.resource_rva;
  if (!root) return ResourceFind::missing;
  auto has = [&](uint64_t at, uint64_t n) { return at + n <= b.size(); };
  // One level: the entry for `key`, or any first entry when `first`.
  auto level = [&](uint64_t dir, uint32_t key, bool first, uint32_t& offset) -> int {
    // Returns 1 with `offset` set, 0 when no entry matches, and -1 when the table is cut off or
    // claims more than 4096 entries.
    if (!has(dir, 16)) return -1;
    uint32_t named = u16(b, dir + 12), ids = u16(b, dir + 14);
    if (named + ids > 4096) return -1;
    for (uint32_t i = 0; i < named + ids; ++i) {
      uint64_t e = dir + 16 + 8 * uint64_t(i);
      if (!has(e, 8)) return -1;
      uint32_t name = u32(b, e);
      // Named entries come before numbered ones, so a number is compared only from index `named`
      // on. With `first` the key is ignored and entry 0 is taken.
      if (first || (i >= named && !(name & 0x80000000u) && name == key)) {
        offset = u32(b, e + 4);
        return 1;
      }
    }
    return 0;
  };
  uint32_t at = 0;
  int found = level(root, type, false, at);
  if (found < 0) return damaged("a directory lies past the end of the image");
  if (!found) return ResourceFind::missing;
  // The high bit of an offset marks a subdirectory, and the low 31 bits count from the root. The
  // type and number levels must have it set, the language level must not.
  if (!(at & 0x80000000u)) return damaged("a type entry names data, not a directory");
  found = level(root + (at & 0x7fffffffu), id, false, at);
  if (found < 0) return damaged("a directory lies past the end of the image");
  if (!found) return ResourceFind::missing;
  if (!(at & 0x80000000u)) return damaged("a number entry names data, not a directory");
  found = level(root + (at & 0x7fffffffu), 0, true, at);
  if (found < 0) return damaged("a directory lies past the end of the image");
  if (!found) return ResourceFind::missing;
  if (at & 0x80000000u) return damaged("a language entry names a directory, not data");
  return data_entry(image, root + at, out, why);
}

ResourceFind find_named_resource(const MappedImage& image, uint32_t type, const std::string& name, Resource& out,
                                 std::string& why, std::vector<std::string>* names) {
  const std::vector<uint8_t>& b = image.bytes;
  uint64_t root = image.resource_rva;
  auto has = [&](uint64_t at, uint64_t n) { return at + n <= b.size(); };
  auto damaged = [&](const std::string& what) {
    why = "its resource directory is damaged (" + what + ")";
    return ResourceFind::damaged;
  };
  auto upper = [](std::string t) {
    // Folds ASCII letters only, independent of the locale.
    for (char& c : t) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    return t;
  };
  if (!root) return ResourceFind::missing;
  // The type's directory.
  if (!has(root, 16)) return damaged("a directory lies past the end of the image");
  // 0 stands for "not found", which no real type directory can be: its offset is added to a
  // nonzero root.
  uint64_t type_dir = 0;
  uint32_t named = u16(b, root + 12), ids = u16(b, root + 14);
  for (uint32_t i = 0; i < named + ids && i < 4096; ++i) {
    uint64_t e = root + 16 + 8 * uint64_t(i);
    if (!has(e, 8)) return damaged("a directory lies past the end of the image");
    if (u32(b, e) == type && (u32(b, e + 4) & 0x80000000u)) type_dir = root + (u32(b, e + 4) & 0x7fffffffu);
  }
  if (!type_dir) return ResourceFind::missing;
  if (!has(type_dir, 16)) return damaged("a directory lies past the end of the image");
  named = u16(b, type_dir + 12);
  uint32_t found = 0;
  for (uint32_t i = 0; i < named && i < 4096; ++i) {
    uint64_t e = type_dir + 16 + 8 * uint64_t(i);
    if (!has(e, 8)) return damaged("a directory lies past the end of the image");
    uint32_t at = u32(b, e);
    if (!(at & 0x80000000u)) continue;
    // A name is stored as a 16-bit count of UTF-16 units followed by the units, without a NUL;
    // hence the two bounds checks, first for the count and then for twice that many bytes.
    uint64_t text = root + (at & 0x7fffffffu);
    if (!has(text, 2)) return damaged("a name lies past the end of the image");
    uint32_t length = u16(b, text);
    if (!has(text + 2, 2 * uint64_t(length))) return damaged("a name lies past the end of the image");
    std::string entry;
    for (uint32_t k = 0; k < length; ++k) {
      uint16_t c = u16(b, text + 2 + 2 * k);
      entry.push_back(c < 0x80 ? char(c) : '?');
    }
    if (names) names->push_back(entry);
    // The first match wins, but the loop runs on so that `names` receives the later names as well.
    // They are appended in the directory's own spelling.
    if (!found && upper(entry) == upper(name)) found = u32(b, e + 4);
  }
  if (!found) return ResourceFind::missing;
  if (!(found & 0x80000000u)) return damaged("a name entry names data, not a directory");
  // Its first language.
  uint64_t lang = root + (found & 0x7fffffffu);
  // 24 bytes are the 16-byte directory head and one 8-byte entry; the word at 20 is that entry's
  // offset.
  if (!has(lang, 24)) return damaged("a directory lies past the end of the image");
  if (u16(b, lang + 12) + u16(b, lang + 14) == 0) return ResourceFind::missing;
  uint32_t data = u32(b, lang + 20);
  if (data & 0x80000000u) return damaged("a language entry names a directory, not data");
  return data_entry(image, root + data, out, why);
}

}  // namespace modfile
