// The walk of a loaded module's import table, bounded by its image.
#include "checks/hosted/import_patch.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace bench {

// Walks a 32-bit PE module already mapped in memory and hands its callers the addresses of slots
// that hold routine pointers, which write_slot can then overwrite. each_import and
// each_import_slot filter one shared walk of the import table, by name or by the value a slot
// holds now, while each_data_pointer scans the sections' data instead. If a slot's page cannot be
// made writable, it keeps its value and the caller is not told.
void write_slot(void** slot, void* value) {
  DWORD old;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return;
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

namespace {

// Every slot of the import address table, with the name it imports (null
// for one imported by number).
void each_slot(void* module, const std::function<void(const char*, void**)>& found) {
  auto* base = static_cast<uint8_t*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return;
  uint32_t image = nt->OptionalHeader.SizeOfImage;
  // Subtracting from the image size keeps the test from wrapping: with image 0x5000, rva 0x4ffe
  // and n 4, only 2 bytes remain, so it fails.
  auto inside = [&](uint32_t rva, uint32_t n) { return rva < image && n <= image - rva; };
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       inside(uint32_t(reinterpret_cast<uint8_t*>(d) - base), sizeof *d) && d->Name; ++d) {
    // The loader overwrites the FirstThunk entries with addresses, so names are looked up through
    // the other list where there is one.
    uint32_t list = d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk;
    for (uint32_t i = 0; inside(list + 4 * i, 4) && inside(d->FirstThunk + 4 * i, 4); ++i) {
      uint32_t entry = *reinterpret_cast<uint32_t*>(base + list + 4 * i);
      if (!entry) break;
      // A set high bit marks an import by number; otherwise the name starts after a 2-byte hint.
      bool by_name = !(entry & 0x80000000u) && inside(entry + 2, 1);
      found(by_name ? reinterpret_cast<const char*>(base + entry + 2) : nullptr,
            reinterpret_cast<void**>(base + d->FirstThunk + 4 * i));
    }
  }
}

}  // namespace

void each_import(void* module, const char* const* names, int count, const std::function<void(int, void**)>& found) {
  each_slot(module, [&](const char* name, void** slot) {
    for (int r = 0; name && r < count; ++r)
      if (std::strcmp(name, names[r]) == 0) found(r, slot);
  });
}

void each_import_slot(void* module, void* routine, const std::function<void(void**)>& found) {
  each_slot(module, [&](const char*, void** slot) {
    if (*slot == routine) found(slot);
  });
}

void each_data_pointer(void* module, void* routine, const std::function<void(void**)>& found) {
  auto* base = static_cast<uint8_t*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  uint32_t image = nt->OptionalHeader.SizeOfImage;
  IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD k = 0; k < nt->FileHeader.NumberOfSections; ++k, ++section) {
    uint32_t ch = section->Characteristics;
    if (!(ch & IMAGE_SCN_MEM_WRITE) || (ch & IMAGE_SCN_MEM_EXECUTE)) continue;
    uint32_t start = section->VirtualAddress, size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
    if (start >= image) continue;
    // Clipped to the image and to whole words: a section at 0x3000 of size 0x2802 in an image of
    // 0x5000 gives 0x2000 bytes, the last word at 0x4ffc.
    size = std::min(size, image - start) & ~3u;
    for (uint32_t at = start; at < start + size; at += 4) {
      void** word = reinterpret_cast<void**>(base + at);
      if (*word == routine) found(word);
    }
  }
}

}  // namespace bench
