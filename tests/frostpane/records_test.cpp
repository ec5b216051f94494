// The module's records as they stand in the file, before anything has run,
// and what the loaded module exports.
#include <windows.h>

#include <gtest/gtest.h>

#include "frostpane_fixture.h"
#include "host/wide_path.h"
#include "module_files.h"

namespace {

using frostpane_tests::Frostpane;
using testing_support::ModuleFile;
using testing_support::module_path;

// Follows the module's pointers from the exported Linkage down to the icon: Linkage + 0x18 gives
// the header, header + 0x08 the element list, its first entry the background, background + 0x28
// the child list, and that list's first entry the icon. Members are initialised in the order they
// are declared, so each must stay below the one it reads from.
class FrostpaneFile : public ::testing::Test {
 protected:
  ModuleFile f{module_path("frostpane")};
  uint32_t linkage = f.export_va("Linkage");
  uint32_t header = f.u32(linkage + 0x18);
  uint32_t list = f.u32(header + 0x08);
  uint32_t background = f.u32(list);
  uint32_t plist2 = f.u32(background + 0x28);
  uint32_t ice_icon = f.u32(plist2);
};

TEST_F(FrostpaneFile, ImportsOnlyKernel32) {
  ASSERT_EQ(f.pe.imports.size(), 1u);
  EXPECT_EQ(f.pe.imports[0], "KERNEL32.dll");
}

TEST_F(FrostpaneFile, LinkageAndImportTable) {
  EXPECT_EQ(f.u32(linkage + 0x00), 0x13u);
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x04)), ".text");
  EXPECT_EQ(f.section_of(f.u32(linkage + 0x08)), ".text");
  EXPECT_TRUE(f.zero(linkage + 0x0c, 8));
  EXPECT_EQ(f.u32(linkage + 0x14), 0x800u) << "module_version";
  EXPECT_EQ(f.u32(linkage + 0x1c), 0u);
  EXPECT_EQ(f.section_of(linkage), ".data");
  uint32_t imports = f.export_va("ImportTable");
  EXPECT_EQ(f.u32(imports), 0x0Fu);
  EXPECT_TRUE(f.zero(imports + 4, 12));
  EXPECT_EQ(f.section_of(imports), ".data");
}

TEST_F(FrostpaneFile, GaugeHeaderOfVersion800) {
  EXPECT_EQ(f.u32(header + 0x00), 800u);
  EXPECT_EQ(f.text(f.u32(header + 0x04)), "frostpane");
  // 32 bytes are eight words, from 0x0c up to the 100 at 0x2c.
  EXPECT_TRUE(f.zero(header + 0x0c, 32)) << "seven routines null, then a zero word";
  EXPECT_EQ(f.u32(header + 0x2c), 100u);
  EXPECT_TRUE(f.zero(header + 0x30, 32));
  EXPECT_NE(f.u32(header + 0x50), 0u) << "mouse_areas";
  EXPECT_EQ(f.section_of(f.u32(header + 0x54)), ".text") << "event_routine";
  // 0xc4 is 196, where the header ends and the reset flag of the next test begins.
  EXPECT_TRUE(f.zero(header + 0x58, 0xc4 - 0x58));
  EXPECT_EQ(f.section_of(header), ".data");
}

TEST_F(FrostpaneFile, ResetFlagAndNumberedVariablesFollowTheHeader) {
  EXPECT_EQ(f.u32(header + 196), 0u) << "reset_done";
  struct Row {
    uint32_t at, var_id;
  };
  // Each record takes 28 bytes, a 4-byte ID and 24 zero bytes, so the one at 200 ends where the
  // one at 228 starts.
  for (Row r : {Row{200, 341}, Row{228, 614}}) {
    SCOPED_TRACE(r.at);
    EXPECT_EQ(f.u32(header + r.at), r.var_id);
    EXPECT_TRUE(f.zero(header + r.at + 4, 24));
  }
}

TEST_F(FrostpaneFile, ElementListHoldsTheRootWithNoNullAfterIt) {
  EXPECT_EQ(f.section_of(list), ".data");
  // What follows the root is not null, so code walking this list cannot count on a null to stop
  // it, as it can with the child list below.
  EXPECT_NE(f.u32(list + 4), 0u);
  EXPECT_EQ(f.u32(plist2 + 4), 0u) << "the child list ends with null";
}

TEST_F(FrostpaneFile, ElementRecords) {
  struct Row {
    const char* name;
    uint32_t element;
    uint32_t kind, image, x, y;
    bool children;
  };
  for (const Row& r : {Row{"background", background, 0, 5120, 0, 0, true}, Row{"ice_icon", ice_icon, 4, 4864, 336, 147, false}}) {
    SCOPED_TRACE(r.name);
    uint32_t e = r.element;
    EXPECT_EQ(f.u32(e + 0x00), r.kind);
    EXPECT_EQ(f.u32(e + 0x04), r.image);
    EXPECT_EQ(f.u32(e + 0x08), r.x);
    EXPECT_EQ(f.u32(e + 0x0c), r.y);
    EXPECT_TRUE(f.zero(e + 0x10, 16));
    // Every element points back to the header it belongs to.
    EXPECT_EQ(f.u32(e + 0x20), header);
    EXPECT_EQ(f.u32(e + 0x24), 0u);
    EXPECT_EQ(f.u32(e + 0x28) != 0, r.children);
    uint32_t fail = f.u32(e + 0x2c);
    // The next check reads through this pointer, so a null has to end the test here.
    ASSERT_NE(fail, 0u);
    EXPECT_TRUE(f.zero(fail, 12)) << "the end entry alone";
    EXPECT_EQ(f.u32(e + 0x30), 0x83u);
    EXPECT_TRUE(f.zero(e + 0x34, 8));
  }
  // The part both kinds share ends at 0x3c. Beyond it the layout depends on the kind: the
  // background is zero up to 96 bytes, while the icon has its own fields up to 0x8c.
  EXPECT_TRUE(f.zero(background + 0x3c, 96 - 0x3c));
  EXPECT_TRUE(f.zero(ice_icon + 0x3c, 0x5c - 0x3c));
  EXPECT_EQ(f.u32(ice_icon + 0x5c), 3u);
  EXPECT_TRUE(f.zero(ice_icon + 0x60, 0x70 - 0x60));
  // The two images are 4864, black, and 4865, the frost.
  EXPECT_EQ(f.u32(ice_icon + 0x70), 2u) << "image_count";
  EXPECT_TRUE(f.zero(ice_icon + 0x74, 0x84 - 0x74));
  EXPECT_EQ(f.section_of(f.u32(ice_icon + 0x84)), ".text") << "state_routine";
  EXPECT_EQ(f.u32(ice_icon + 0x88), 0u);
}

TEST_F(FrostpaneFile, MouseAreaListHasThreeEntriesAndNoClickArea) {
  uint32_t areas = f.u32(header + 0x50);
  EXPECT_EQ(f.section_of(areas), ".data");
  // Entries are 44 bytes apart, at 0, 44 and 88 from the list's start, and the last has kind 0.
  // With event mask and handler zero in all three, none of them can take a click.
  const uint32_t kinds[] = {1, 3, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    uint32_t a = areas + 44 * i;
    EXPECT_EQ(f.u32(a), kinds[i]);
    EXPECT_TRUE(f.zero(a + 0x04, 16)) << "box";
    EXPECT_EQ(f.i32(a + 0x14), -1) << "cursor";
    EXPECT_TRUE(f.zero(a + 0x18, 44 - 0x18)) << "event mask and handler";
  }
}

TEST_F(FrostpaneFile, VersionResourceIs1000) {
  std::wstring path = host::widen(module_path("frostpane"));
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValue hands out pointers into `info` and copies nothing, so the buffer must stay alive
  // and unresized while `fixed` and `text` are in use.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  for (const char* key : {"FileVersion", "ProductVersion"}) {
    char* text = nullptr;
    // The block's name joins the language, 0409 for US English, and the code page, 04b0 for
    // Unicode, in hexadecimal.
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + key;
    ASSERT_TRUE(VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << key;
    EXPECT_STREQ(text, "1.0.0.0") << key;
  }
}

TEST_F(Frostpane, ExportOrdinalsPutImportTableFirst) {
  HMODULE m = static_cast<HMODULE>(host.module_handle());
  // MAKEINTRESOURCEA passes the number in place of a name, so the export is looked up by ordinal.
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(1)), GetProcAddress(m, "ImportTable"));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(2)), GetProcAddress(m, "Linkage"));
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(3)), nullptr);
}

TEST_F(Frostpane, BitmapsAreBlackExceptTheFrost) {
  for (uint32_t id : {frostpane_tests::BACKGROUND, frostpane_tests::ICE, frostpane_tests::FROST}) {
    SCOPED_TRACE(id);
    const host::Bitmap* b = host.image(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 329);
    EXPECT_EQ(b->height, 205);
    // Pixels are judged by their palette colour and not their index, so any index whose colour is
    // black counts as unlit.
    int lit = 0, lit_outside_rows = 0;
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x)
        if (b->palette[b->indices[size_t(y) * b->width + x]] != 0) {
          ++lit;
          // Of the 205 rows, 0 to 4 and 203 to 204 lie outside, which leaves the 198 rows used in
          // the count below.
          lit_outside_rows += y < 5 || y > 202;
        }
    if (id == frostpane_tests::FROST) {
      // 329 * 198 / 4 is 16285 in whole numbers, so more than a quarter of the pixels in those
      // rows must be lit.
      EXPECT_GT(lit, 329 * 198 / 4) << "frost covers much of the pane";
      EXPECT_EQ(lit_outside_rows, 0) << "frost lies in rows 5 to 202";
    } else {
      EXPECT_EQ(lit, 0) << "black throughout";
    }
  }
}

}  // namespace
