// What the host refuses, and how it says so.
#include <gtest/gtest.h>

#include <windows.h>

#include "host/host.h"
#include "host/wide_path.h"
#include "modfile/file_io.h"
#include "module_files.h"

namespace {

using namespace testing_support;

// EXPECT rather than ASSERT, since gtest's ASSERT can't leave a function that returns a value;
// after a failed read the caller still gets the bytes, so it checks their size itself.
std::vector<uint8_t> thrustlamp_bytes() {
  std::vector<uint8_t> bytes;
  std::string reason;
  EXPECT_TRUE(modfile::read_file(module_path("thrustlamp"), bytes, reason)) << reason;
  return bytes;
}

// Each path gets a host of its own, so nothing carries over from one refusal to the next. The
// message comes back for the caller to compare, even when a load wrongly succeeds.
std::string refusal(const std::string& path) {
  host::Host h;
  std::string error;
  EXPECT_FALSE(h.load(path, error)) << path;
  EXPECT_FALSE(h.loaded());
  return error;
}

TEST(Loading, LoadsABuiltModule) {
  host::Host h;
  std::string error;
  ASSERT_TRUE(h.load(module_path("thrustlamp"), error)) << error;
  EXPECT_EQ(h.header()->header_version, 610u);
  EXPECT_TRUE(h.faults().empty());
}

TEST(Loading, RefusesFilesThatAreNoGaugeModule) {
  std::vector<uint8_t> good = thrustlamp_bytes();
  // The edits below index straight into copies of these bytes, so a short file must stop the test
  // here.
  ASSERT_GT(good.size(), 1024u);
  std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
  // The first 200 bytes keep the MZ mark, so the refusal is for the missing rest and not for the
  // header.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
  std::vector<uint8_t> wide = good;
  // The DOS header holds the PE header's offset at 0x3c; its low two bytes are read, which is
  // enough for an offset below 65536.
  uint32_t pe = wide[0x3c] | wide[0x3d] << 8;
  wide[pe + 4] = 0x64;  // machine AMD64
  wide[pe + 5] = 0x86;
  std::vector<uint8_t> program = good;
  // The characteristics word lies 22 bytes past the PE signature's start, low byte first, so its
  // 0x2000 bit is 0x20 in the byte at 23.
  program[pe + 23] &= ~0x20;  // clear the DLL characteristic

  wchar_t own[MAX_PATH];
  std::string self = host::narrow(std::wstring(own, GetModuleFileNameW(nullptr, own, MAX_PATH)));

  struct Case {
    const char* name;
    std::string path;
    const char* says;
  };
  // The table only names paths: the edited files are written after it and before the loop, and the
  // missing one never is.
  std::vector<Case> cases = {
      {"missing", temp_path("no-such-module.gau"), "cannot open"},
      {"text", temp_path("text.gau"), "no MZ header"},
      {"empty", temp_path("empty.gau"), "no MZ header"},
      {"truncated", temp_path("truncated.gau"), "truncated"},
      {"64-bit", temp_path("wide.gau"), "64-bit"},
      {"program", temp_path("program.gau"), "not a DLL"},
      {"this test program", self, "not a DLL"},
      {"a DLL without the exports", fixture_path("plain_dll"), "exports no Linkage"},
  };
  write_bytes(temp_path("text.gau"), text);
  write_bytes(temp_path("empty.gau"), {});
  write_bytes(temp_path("truncated.gau"), truncated);
  write_bytes(temp_path("wide.gau"), wide);
  write_bytes(temp_path("program.gau"), program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error = refusal(c.path);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}

TEST(Loading, UnloadsSoTheNextLoadStartsFresh) {
  for (int round = 0; round < 2; ++round) {
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(module_path("thrustlamp"), error)) << error;
    h.install();
    h.update();
    // A counter still running in the first round must be gone in the second.
    if (round == 0) h.click(10, 10);
    h.update();
    // Elements come parent first, so index 1 is the background's first child. Round 0's click
    // leaves it showing image 0; round 1 never clicks, so anything but -1 was carried over.
    int lit = h.elements()[1].state;
    EXPECT_EQ(lit, round == 0 ? 0 : -1) << "round " << round;
    h.kill();
  }
}

// The resource directory is the module's own word: a bitmap whose size
// runs past the image is refused, not read beyond it.
TEST(Loading, RefusesABitmapThatRunsPastTheImage) {
  host::Host h;
  std::string error;
  ASSERT_TRUE(h.load(module_path("thrustlamp"), error)) << error;
  uint32_t id = h.root()->image_id;
  HMODULE m = static_cast<HMODULE>(h.module_handle());
  // A found resource is its data entry in the mapped image.
  auto* entry = reinterpret_cast<IMAGE_RESOURCE_DATA_ENTRY*>(
      FindResourceA(m, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP)));
  ASSERT_NE(entry, nullptr);
  DWORD old;
  // Resource pages are normally mapped read-only, so the write to Size would crash without this.
  // It changes this process's mapped copy, not the file on disk.
  ASSERT_TRUE(VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old));
  entry->Size = 0x7fffffff;
  EXPECT_EQ(h.image(id), nullptr);
  ASSERT_FALSE(h.faults().empty());
  EXPECT_NE(h.faults().back().find("claims 2147483647 bytes, which run past the end of the module image"),
            std::string::npos)
      << h.faults().back();
}

// A bitmap's header read for what it claims, each refusal in its words.
TEST(Loading, BitmapHeadersAreReadForWhatTheyClaim) {
  struct Case {
    int32_t width, height;
    uint16_t bits;
    uint32_t colours;
    const char* reason;  // null: decodes
  } cases[] = {
      {4, 2, 8, 0, nullptr},
      {4, -2, 8, 2, nullptr},
      {4, 2, 24, 0, "24 bits a pixel; the host needs 8"},
      {4, 2, 8, 0xffffffff, "its header says 4294967295 palette colours; an 8-bit bitmap has at most 256"},
      {4, 2, 8, 257, "its header says 257 palette colours"},
      {0, 2, 8, 0, "implausible size 0 x 2"},
      {5000, 2, 8, 0, "implausible size 5000 x 2"},
  };
  for (const Case& c : cases) {
    // Room for a 40-byte header, a full palette of 256 four-byte entries and two rows of four
    // pixels: 1072 bytes. Rows four pixels wide need no padding at 8 bits.
    std::vector<uint8_t> bmp(40 + 4 * 256 + 4 * 2, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int b = 0; b < 4; ++b) bmp[at + b] = uint8_t(v >> (8 * b));
    };
    put32(0, 40);
    put32(4, uint32_t(c.width));
    // A negative height means rows stored top down; the cast keeps its bits, so -2 is written as
    // FE FF FF FF.
    put32(8, uint32_t(c.height));
    bmp[12] = 1;
    bmp[14] = uint8_t(c.bits);
    // Zero colours stands for the full palette, 256 entries at 8 bits.
    put32(32, c.colours);
    host::Bitmap out;
    std::string reason;
    bool ok = host::decode_bitmap(bmp.data(), bmp.size(), out, reason);
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.colours));
    if (!c.reason) {
      EXPECT_TRUE(ok) << reason;
      EXPECT_EQ(out.width, c.width);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

}  // namespace
