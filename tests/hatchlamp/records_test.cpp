// The module's records as they stand in the file: every value is in the
// data as built, with no start-up code to fill it.
#include "gauge_fixture.h"

namespace {

using testing_support::GaugeTest;
using testing_support::ModuleFile;
using testing_support::module_path;

class HatchlampFile : public GaugeTest {
 protected:
  ModuleFile f{module_path("hatchlamp")};
  uint32_t linkage = f.export_va("Linkage");
  uint32_t header = f.u32(linkage + 0x18);
  uint32_t list = f.u32(header + 0x08);
  uint32_t background = f.u32(list);
  uint32_t door = f.u32(f.u32(background + 0x28));
  uint32_t slat = f.u32(f.u32(door + 0x28));
};

TEST_F(HatchlampFile, ImportsNothingOutsideTheSystem) {
  for (const std::string& dll : f.pe.imports) {
    std::string lower;
    for (char c : dll) lower.push_back(char(tolower(c)));
    EXPECT_TRUE(lower == "kernel32.dll" || lower == "user32.dll" || lower == "msvcrt.dll") << dll;
  }
}

TEST_F(HatchlampFile, LinkageAndImportTable) {
  EXPECT_EQ(f.u32(linkage + 0x00), 0x13u);
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x04)), ".text");
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x08)), ".text");
  EXPECT_TRUE(f.zero(linkage + 0x0c, 12)) << "zero words and module_version 0";
  EXPECT_EQ(f.u32(linkage + 0x1c), 0u);
  EXPECT_EQ(f.section_of(linkage), ".data");
  uint32_t imports = f.export_va("ImportTable");
  EXPECT_EQ(f.u32(imports), 0x0Fu);
  EXPECT_TRUE(f.zero(imports + 4, 12));
  EXPECT_EQ(f.section_of(imports), ".data");
}

TEST_F(HatchlampFile, GaugeHeader) {
  EXPECT_EQ(f.u32(header + 0x00), 610u);
  EXPECT_EQ(f.text(f.u32(header + 0x04)), "hatchlamp");
  for (uint32_t routine = 0x0c; routine <= 0x24; routine += 4)
    EXPECT_EQ(f.section_of(f.u32(header + routine)), ".text") << "routine at " << routine;
  EXPECT_EQ(f.u32(header + 0x28), 0u);
  EXPECT_EQ(f.u32(header + 0x2c), 100u);
  EXPECT_TRUE(f.zero(header + 0x30, 40)) << "eight zero words, mouse_areas and event_routine null";
  EXPECT_EQ(f.u32(list + 4), 0u) << "null after the root";
  EXPECT_EQ(f.section_of(header), ".data");
}

TEST_F(HatchlampFile, ElementTree) {
  struct Row {
    const char* name;
    uint32_t element;
    uint32_t kind, image, x, y, flags, count, var;
    bool failures, children;
  };
  const Row rows[] = {
      {"background", background, 0, 4096, 0, 0, 1, 0, 0, false, true},
      {"door_lamp", door, 4, 8195, 0, 0, 6, 1, 332, true, true},
      {"slat_lamp", slat, 4, 8192, 0, 106, 6, 1, 328, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uint32_t e = r.element;
    EXPECT_EQ(f.section_of(e), ".data");
    EXPECT_EQ(f.u32(e + 0x00), r.kind);
    EXPECT_EQ(f.u32(e + 0x04), r.image);
    EXPECT_EQ(f.u32(e + 0x08), r.x);
    EXPECT_EQ(f.u32(e + 0x0c), r.y);
    EXPECT_TRUE(f.zero(e + 0x10, 16));
    EXPECT_EQ(f.u32(e + 0x20), header);
    EXPECT_EQ(f.u32(e + 0x24), 0u);
    EXPECT_EQ(f.u32(e + 0x28) != 0, r.children);
    EXPECT_EQ(f.u32(e + 0x30), r.flags);
    EXPECT_TRUE(f.zero(e + 0x34, 8));
    if (r.children) {
      EXPECT_EQ(f.u32(f.u32(e + 0x28) + 4), 0u) << "child list ends with null";
    }
    uint32_t fail = f.u32(e + 0x2c);
    EXPECT_EQ(fail != 0, r.failures);
    if (fail) {
      EXPECT_EQ(f.u32(fail + 0), 1u);
      EXPECT_EQ(f.u32(fail + 4), 3u);
      EXPECT_EQ(f.u32(fail + 8), 0u);
      EXPECT_TRUE(f.zero(fail + 12, 12)) << "end entry";
    }
    if (r.kind == 0) {
      EXPECT_TRUE(f.zero(e + 0x3c, 20)) << "image_data null and four zero words";
    } else {
      EXPECT_EQ(f.u32(e + 0x3c), r.var);
      EXPECT_TRUE(f.zero(e + 0x40, 24)) << "rest of the embedded variable";
      EXPECT_EQ(f.section_of(f.u32(e + 0x58)), ".text");
      EXPECT_TRUE(f.zero(e + 0x5c, 20));
      EXPECT_EQ(f.u32(e + 0x70), r.count);
      EXPECT_TRUE(f.zero(e + 0x74, 16));
    }
  }
  EXPECT_EQ(f.u32(door + 0x2c), f.u32(slat + 0x2c)) << "both icons share one failure list";
  EXPECT_NE(f.u32(door + 0x58), f.u32(slat + 0x58)) << "each icon has its own state routine";
}

TEST_F(HatchlampFile, MouseAreasInTheData) {
  // The list is found where the install routine hands it to the host, and
  // then read from the file.
  load("hatchlamp");
  host.install();
  ASSERT_NE(host.installed_areas(), nullptr);
  uint32_t areas = f.pe.image_base + uint32_t(reinterpret_cast<uintptr_t>(host.installed_areas()) -
                                              reinterpret_cast<uintptr_t>(host.module_handle()));
  EXPECT_EQ(f.section_of(areas), ".data");
  struct Area {
    uint32_t kind;
    int32_t x, y, w, h, cursor;
    uint32_t mask;
    bool handler;
  };
  const Area want[] = {
      {1, 0, 0, 0, 0, -1, 0, false},         {2, 0, 0, 50, 50, 5, 0x20000000, true},
      {2, 0, 106, 50, 50, 5, 0x20000000, true}, {3, 0, 0, 0, 0, -1, 0, false},
      {0, 0, 0, 0, 0, -1, 0, false},
  };
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(testing::Message() << "area " << i + 1);
    uint32_t a = areas + 44 * uint32_t(i);
    const Area& w = want[i];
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
  EXPECT_NE(f.u32(areas + 44 + 36), f.u32(areas + 88 + 36)) << "each area has its own handler";
}

}  // namespace
