/*
 * Compares the records in a module file with expected values, word by word. expect_linkage starts
 * from exported names; the header, element and area checks start from an address the caller
 * supplies and follow the pointers they read there. Pointers to code are checked by section, not
 * by exact address, so relinking does not break the tests. EXPECT failures let the remaining
 * checks run, but an unreadable address throws out of u32 and ends the test.
 */
#include "record_expect.h"

#include <algorithm>

namespace testing_support {

// The import names are lowered before the search, so entries in allowed must be lower case. An
// allowed name that is not imported is no failure.
void expect_system_imports(const ModuleFile& f, const std::vector<std::string>& allowed) {
  for (const std::string& dll : f.pe.imports) {
    std::string lower;
    for (char c : dll) lower.push_back(char(tolower(c)));
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), lower), allowed.end()) << "imports " << dll;
  }
}

void expect_linkage(const ModuleFile& f, uint32_t module_version) {
  uint32_t linkage = f.export_va("Linkage");
  EXPECT_EQ(f.section_of(linkage), ".data");
  EXPECT_EQ(f.u32(linkage + 0x00), 0x13u);
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x04)), ".text") << "module_init";
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x08)), ".text") << "module_deinit";
  EXPECT_TRUE(f.zero(linkage + 0x0c, 8)) << "two zero words";
  EXPECT_EQ(f.u32(linkage + 0x14), module_version);
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x18)), ".data") << "the gauge header";
  EXPECT_EQ(f.u32(linkage + 0x1c), 0u) << "one gauge, then null";
  uint32_t imports = f.export_va("ImportTable");
  EXPECT_EQ(f.section_of(imports), ".data");
  EXPECT_EQ(f.u32(imports), 0x0Fu);
  EXPECT_TRUE(f.zero(imports + 4, 12)) << "table address null until the host writes it, then the end entry";
}

void expect_header_610(const ModuleFile& f, uint32_t header, const std::string& name, uint32_t gauge_size) {
  EXPECT_EQ(f.section_of(header), ".data");
  EXPECT_EQ(f.u32(header + 0x00), 610u);
  EXPECT_EQ(f.text(f.u32(header + 0x04)), name);
  // Both ends are included: 0x0c to 0x24 in steps of 4 is seven slots.
  for (uint32_t routine = 0x0c; routine <= 0x24; routine += 4)
    EXPECT_EQ(f.section_of(f.u32(header + routine)), ".text") << "routine at 0x" << std::hex << routine;
  EXPECT_EQ(f.u32(header + 0x28), 0u);
  EXPECT_EQ(f.u32(header + 0x2c), gauge_size);
  EXPECT_TRUE(f.zero(header + 0x30, 40)) << "eight zero words, mouse_areas and event_routine null";
  // The list is two words long, the root and its terminator. The root's own address is left for
  // the caller to check.
  uint32_t list = f.u32(header + 0x08);
  EXPECT_EQ(f.section_of(list), ".data");
  EXPECT_EQ(f.u32(list + 4), 0u) << "null after the root";
}

void expect_element_610(const ModuleFile& f, uint32_t header, uint32_t e, const ElementRow& r,
                        uint32_t failure_response) {
  SCOPED_TRACE(r.name);
  EXPECT_EQ(f.section_of(e), ".data");
  EXPECT_EQ(f.u32(e + 0x00), r.kind);
  EXPECT_EQ(f.u32(e + 0x04), r.image);
  EXPECT_EQ(f.u32(e + 0x08), r.x);
  EXPECT_EQ(f.u32(e + 0x0c), r.y);
  EXPECT_TRUE(f.zero(e + 0x10, 16));
  EXPECT_EQ(f.u32(e + 0x20), header) << "owner_header";
  EXPECT_EQ(f.u32(e + 0x24), 0u);
  EXPECT_EQ(f.u32(e + 0x28) != 0, r.children);
  // Followed only when the row promises children; through a null pointer this would read address
  // 4.
  if (r.children) EXPECT_EQ(f.u32(f.u32(e + 0x28) + 4), 0u) << "one child, then null";
  EXPECT_EQ(f.u32(e + 0x30), r.flags);
  EXPECT_TRUE(f.zero(e + 0x34, 8));
  uint32_t fail = f.u32(e + 0x2c);
  EXPECT_EQ(fail != 0, r.failures);
  // Tests the pointer from the file, not r.failures, so a missing list is reported above without
  // being followed, and an unexpected one still has its contents checked.
  if (fail) {
    EXPECT_EQ(f.u32(fail + 0), 1u);
    EXPECT_EQ(f.u32(fail + 4), failure_response);
    EXPECT_EQ(f.u32(fail + 8), 0u);
    EXPECT_TRUE(f.zero(fail + 12, 12)) << "the end entry";
  }
  // A kind 0 element ends at 0x50, while the others run to 0x84. Without this return the checks
  // below would read whatever follows the shorter record. The row's var, count and routine are
  // therefore ignored for kind 0.
  if (r.kind == 0) {
    EXPECT_TRUE(f.zero(e + 0x3c, 20)) << "image_data null and four zero words";
    return;
  }
  EXPECT_EQ(f.u32(e + 0x3c), r.var) << "state variable";
  EXPECT_TRUE(f.zero(e + 0x40, 24)) << "the rest of the embedded variable";
  if (r.routine)
    EXPECT_EQ(f.section_of(f.u32(e + 0x58)), ".text") << "state routine";
  else
    EXPECT_EQ(f.u32(e + 0x58), 0u) << "no state routine";
  EXPECT_TRUE(f.zero(e + 0x5c, 20));
  EXPECT_EQ(f.u32(e + 0x70), r.count);
  EXPECT_TRUE(f.zero(e + 0x74, 16));
}

void expect_areas(const ModuleFile& f, uint32_t areas, const std::vector<AreaRow>& rows) {
  EXPECT_EQ(f.section_of(areas), ".data");
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "area " << i + 1);
    // An entry is eleven words, 44 bytes, so the third one (i = 2) starts at areas + 88.
    uint32_t a = areas + 44 * uint32_t(i);
    const AreaRow& w = rows[i];
    EXPECT_EQ(f.u32(a), w.kind);
    EXPECT_EQ(f.i32(a + 4), w.x);
    EXPECT_EQ(f.i32(a + 8), w.y);
    EXPECT_EQ(f.i32(a + 12), w.w);
    EXPECT_EQ(f.i32(a + 16), w.h);
    EXPECT_EQ(f.i32(a + 20), w.cursor);
    EXPECT_EQ(f.u32(a + 24), 0u);
    EXPECT_EQ(f.u32(a + 28), w.mask);
    EXPECT_EQ(f.u32(a + 32), 0u);
    if (w.handler)
      EXPECT_EQ(f.section_of(f.u32(a + 36)), ".text");
    else
      EXPECT_EQ(f.u32(a + 36), 0u);
    EXPECT_EQ(f.u32(a + 40), 0u);
  }
}

// Distance from the module's load address plus the file's preferred base. Loaded at 0x20000000
// with a preferred base of 0x10000000, a record at 0x20003010 becomes 0x10003010. The pointer must
// lie inside the loaded module, or the result means nothing.
uint32_t file_va(const ModuleFile& f, const host::Host& h, const void* p) {
  return f.pe.image_base +
         uint32_t(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(h.module_handle()));
}

}  // namespace testing_support
