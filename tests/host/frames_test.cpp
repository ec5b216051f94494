// The frames the host composes for each built gauge, over a few hundred
// steps of its variables and clicks, against the digests of the frames it
// composed before its per-frame costs were cut: any change of a pixel,
// of a frame's size or of which frame a step shows fails here.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "host/host.h"
#include "host/wide_path.h"
#include "frame_steps.h"
#include "module_files.h"

namespace {

using namespace testing_support;

constexpr int STEPS = 300;

// 64-bit FNV-1a over the words given.
struct Digest {
  uint64_t value = 14695981039346656037ull;
  void add(uint32_t word) {
    for (int i = 0; i < 4; ++i) value = (value ^ (word >> (8 * i) & 0xFF)) * 1099511628211ull;
  }
  void add(const host::Frame& f) {
    add(uint32_t(f.width));
    add(uint32_t(f.height));
    for (uint32_t p : f.rgba) add(p);
  }
};

struct Case {
  const char* gauge;
  void (*step)(host::Host& h, int i);
  // Every step's frame as a driver takes it (through the draw routine
  // where the header has one), and every step's Host::frame() after it:
  // the same pictures.
  uint64_t digest;
  size_t distinct;  // how many different frames the steps showed
};

using frame_steps::frost_step, frame_steps::hatch_step, frame_steps::switch_step, frame_steps::thrust_step;

const Case CASES[] = {
    {"thrustlamp", thrust_step, 0xd1ca19eb4e9eaa6full, 3},
    {"hatchlamp", hatch_step, 0x269ab666619a078dull, 4},
    {"flipswitch", switch_step, 0xef784c4cd5a16619ull, 2},
    {"frostpane", frost_step, 0xf9864fa13adeb9e5ull, 2},
};

TEST(Frames, EachGaugeComposesTheFramesItDidBefore) {
  // frostpane finds GaugeSound where its tests keep it.
  if (std::string dir = testing_support::environment("GAUGESOUND_DIR"); !dir.empty()) {
    wchar_t full[MAX_PATH];
    ASSERT_NE(GetFullPathNameW(host::widen(dir + "/full").c_str(), MAX_PATH, full, nullptr), 0u);
    ASSERT_TRUE(SetDllDirectoryW(full));
  }
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.gauge);
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(module_path(c.gauge), error)) << error;
    h.install();
    Digest drawn, framed;
    std::set<uint64_t> seen;
    for (int i = 0; i < STEPS; ++i) {
      c.step(h, i);
      h.update();
      const host::Frame* f = nullptr;
      if (h.header()->draw_routine) {
        h.draw();
        f = &h.last_drawn();
      } else {
        f = &h.frame();
      }
      Digest one;
      one.add(*f);
      seen.insert(one.value);
      drawn.add(*f);
      framed.add(h.frame());
      h.clear_calls();
    }
    h.kill();
    EXPECT_TRUE(h.faults().empty()) << h.faults().front();
    EXPECT_EQ(drawn.value, c.digest);
    EXPECT_EQ(framed.value, c.digest);
    EXPECT_EQ(seen.size(), c.distinct);
  }
  SetDllDirectoryA(nullptr);
}

}  // namespace
