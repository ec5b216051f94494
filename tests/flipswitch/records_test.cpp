// The switch's records as they stand in the file.
#include "gauge_fixture.h"
#include "record_expect.h"

#include <windows.h>

namespace {

using namespace testing_support;

// The members are initialised in the order they are declared, and each address is read through the
// one before it. Moving a line up would make it read from an address not yet set.
class FlipswitchFile : public GaugeTest {
 protected:
  ModuleFile f{module_path("flipswitch")};
  uint32_t header = f.u32(f.export_va("Linkage") + 0x18);
  // Two reads are needed: the header holds the address of a list, and the list's first entry is
  // the address of the element.
  uint32_t background = f.u32(f.u32(header + 0x08));
  uint32_t paneloff = f.u32(f.u32(background + 0x28));
  // panelon is reached through paneloff's own list at 0x28, so the two levers are parent and child
  // in the tree, not siblings.
  uint32_t panelon = f.u32(f.u32(paneloff + 0x28));
};

TEST_F(FlipswitchFile, ImportsOnlySystemDllsWithDirectSound) {
  expect_system_imports(f, {"kernel32.dll", "user32.dll", "dsound.dll", "msvcrt.dll"});
  bool dsound = false;
  // The name is looked for in both spellings, since an import table keeps whatever case the linker
  // wrote.
  for (const std::string& dll : f.pe.imports) dsound |= dll == "dsound.dll" || dll == "DSOUND.dll";
  EXPECT_TRUE(dsound);
}

TEST_F(FlipswitchFile, LinkageAndHeader) {
  expect_linkage(f, 0);
  expect_header_610(f, header, "QMR Panel 4 Switch", 38);
}

TEST_F(FlipswitchFile, ElementTreeStartsWithTheLeverDown) {
  expect_element_610(f, header, background, {"background", 0, 4096, 0, 0, 1, 0, 0, false, true, false}, 0);
  expect_element_610(f, header, paneloff, {"paneloff", 4, 8195, 21, 20, 3, 2, 0, true, true, false}, 0);
  // The flag word differs from paneloff's 3 by the single bit 0x40000000.
  expect_element_610(f, header, panelon, {"panelon", 4, 8192, 23, 15, 0x40000003, 2, 0, true, false, false}, 0);
  EXPECT_EQ(f.u32(paneloff + 0x2c), f.u32(panelon + 0x2c)) << "both icons share one failure list";
}

TEST_F(FlipswitchFile, MouseAreas) {
  load("flipswitch");
  host.install();
  ASSERT_NE(host.installed_areas(), nullptr);
  // The installed address is one in the loaded module. file_va turns it into the matching address
  // in the file, where the records are read.
  expect_areas(f, file_va(f, host, host.installed_areas()),
               {{1, 0, 0, 0, 0, -1, 0, false},
                {2, 0, 0, 40, 60, 5, 0x20000000, true},
                {3, 0, 0, 0, 0, -1, 0, false},
                {0, 0, 0, 0, 0, -1, 0, false}});
}

TEST_F(FlipswitchFile, ResourcesInLanguage2057) {
  // One bitmap for each lever, though each declares two images.
  load("flipswitch");
  HMODULE m = static_cast<HMODULE>(host.module_handle());
  // Types 2 and 10 are Windows' numbers for bitmaps and raw data. A row with a name is looked up
  // by that name and its id is ignored.
  struct Case {
    const char* type;
    uintptr_t id;
    const char* name;
    bool present;
  };
  // 8193 and 8196 are the numbers right after each lever's bitmap, where a second image would be;
  // they must be absent.
  const Case cases[] = {
      {MAKEINTRESOURCEA(2), 4096, nullptr, true},  {MAKEINTRESOURCEA(2), 8192, nullptr, true},
      {MAKEINTRESOURCEA(2), 8195, nullptr, true},  {MAKEINTRESOURCEA(2), 8193, nullptr, false},
      {MAKEINTRESOURCEA(2), 8196, nullptr, false}, {MAKEINTRESOURCEA(10), 0, "CLICK", true},
  };
  for (const Case& c : cases) {
    LPCSTR name = c.name ? c.name : MAKEINTRESOURCEA(c.id);
    // English is 9 and its UK variety 2, so the language is 2 * 1024 + 9 = 2057. Asking for it by
    // number keeps a copy in another language from passing.
    HRSRC r = FindResourceExA(m, c.type, name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK));
    EXPECT_EQ(r != nullptr, c.present) << (c.name ? c.name : std::to_string(c.id));
  }
  struct Size {
    uint32_t id;
    int w, h;
  };
  for (Size s : {Size{4096, 60, 78}, Size{8195, 18, 56}, Size{8192, 17, 56}}) {
    const host::Bitmap* b = host.image(s.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, s.w) << s.id;
    EXPECT_EQ(b->height, s.h) << s.id;
  }
}

TEST_F(FlipswitchFile, ClickIsTheWaveLayoutTheSwitchCarries) {
  load("flipswitch");
  HMODULE m = static_cast<HMODULE>(host.module_handle());
  HRSRC r = FindResourceA(m, "CLICK", MAKEINTRESOURCEA(10));
  ASSERT_NE(r, nullptr);
  // The sizes below must add up to this: 8 bytes of RIFF head plus 1372, and also 58 bytes before
  // the samples plus 1322.
  ASSERT_EQ(SizeofResource(m, r), 1380u);
  auto* w = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
  // Values are little-endian. The top byte is widened to unsigned before the shift, because 128 or
  // more shifted by 24 would not fit a signed int.
  auto u32 = [&](size_t at) { return uint32_t(w[at] | w[at + 1] << 8 | w[at + 2] << 16 | uint32_t(w[at + 3]) << 24); };
  auto u16 = [&](size_t at) { return uint32_t(w[at] | w[at + 1] << 8); };
  auto tag = [&](size_t at) { return std::string(reinterpret_cast<const char*>(w + at), 4); };
  EXPECT_EQ(tag(0), "RIFF");
  EXPECT_EQ(u32(4), 1372u);
  EXPECT_EQ(tag(8), "WAVE");
  EXPECT_EQ(tag(12), "fmt ");
  // An 18-byte body starting at 20 ends at 38, where the next tag is expected.
  EXPECT_EQ(u32(16), 18u);
  EXPECT_EQ(u16(20), 1u) << "PCM";
  EXPECT_EQ(u16(22), 1u) << "mono";
  EXPECT_EQ(u32(24), 22050u);
  EXPECT_EQ(u32(28), 22050u);
  EXPECT_EQ(u16(32), 1u);
  EXPECT_EQ(u16(34), 8u);
  EXPECT_EQ(u16(36), 28u) << "extra-size field";
  EXPECT_EQ(tag(38), "fact");
  EXPECT_EQ(u32(42), 4u);
  EXPECT_EQ(u32(46), 1322u);
  EXPECT_EQ(tag(50), "data");
  EXPECT_EQ(u32(54), 1322u);
  // Samples of 8 bits are unsigned with silence at 128, so a loud one lies more than 32 away from
  // it. low and high start at the opposite ends, so the first sample replaces both.
  int loud = 0, low = 255, high = 0;
  for (size_t i = 58; i < 1380; ++i) {
    loud += w[i] < 96 || w[i] > 160;
    low = std::min<int>(low, w[i]);
    high = std::max<int>(high, w[i]);
  }
  EXPECT_GE(loud, 10) << "the click is audible, not silence";
  EXPECT_GT(high - low, 120);
  EXPECT_EQ(w[1379], 128) << "and it ends in silence";
}

}  // namespace
