// The module's records as they stand in the file: every value is in the
// data as built, with no start-up code to fill it.
#include "gauge_fixture.h"
#include "record_expect.h"

namespace {

using namespace testing_support;

// Checks the built module's records by reading them from its file, following pointers from the
// Linkage export to the header, the background and then the two lamps in turn. Only the mouse area
// test also runs the module in the host, to learn which table it installs.
class HatchlampFile : public GaugeTest {
 protected:
  ModuleFile f{module_path("hatchlamp")};
  uint32_t header = f.u32(f.export_va("Linkage") + 0x18);
  // Two reads: the field holds the address of a list, whose first entry is the element. Members
  // initialise in declaration order, so each address must stay below the one it starts from.
  uint32_t background = f.u32(f.u32(header + 0x08));
  uint32_t door = f.u32(f.u32(background + 0x28));
  uint32_t slat = f.u32(f.u32(door + 0x28));
};

TEST_F(HatchlampFile, ImportsOnlySystemDlls) {
  expect_system_imports(f, {"kernel32.dll", "user32.dll", "msvcrt.dll"});
}

TEST_F(HatchlampFile, LinkageAndHeader) {
  expect_linkage(f, 0);
  expect_header_610(f, header, "hatchlamp", 100);
}

TEST_F(HatchlampFile, ElementTree) {
  expect_element_610(f, header, background, {"background", 0, 4096, 0, 0, 1, 0, 0, false, true, false}, 3);
  expect_element_610(f, header, door, {"door_lamp", 4, 8195, 0, 0, 6, 1, 332, true, true, true}, 3);
  expect_element_610(f, header, slat, {"slat_lamp", 4, 8192, 0, 106, 6, 1, 328, true, false, true}, 3);
  EXPECT_EQ(f.u32(door + 0x2c), f.u32(slat + 0x2c)) << "both icons share one failure list";
  EXPECT_NE(f.u32(door + 0x58), f.u32(slat + 0x58)) << "each icon has its own state routine";
}

TEST_F(HatchlampFile, MouseAreas) {
  load("hatchlamp");
  host.install();
  ASSERT_NE(host.installed_areas(), nullptr);
  // The host reports an address in the loaded module; it has to be turned into the file's own
  // address before f can read there.
  uint32_t areas = file_va(f, host, host.installed_areas());
  expect_areas(f, areas,
               {{1, 0, 0, 0, 0, -1, 0, false},
                {2, 0, 0, 50, 50, 5, 0x20000000, true},
                {2, 0, 106, 50, 50, 5, 0x20000000, true},
                {3, 0, 0, 0, 0, -1, 0, false},
                {0, 0, 0, 0, 0, -1, 0, false}});
  // Records are 44 bytes long, so 44 and 88 are the second and third, the two clickable areas; the
  // handler is at 36 in each.
  EXPECT_NE(f.u32(areas + 44 + 36), f.u32(areas + 88 + 36)) << "each area has its own handler";
}

}  // namespace
