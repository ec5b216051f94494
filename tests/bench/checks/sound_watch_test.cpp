// The bench's sound device under the real sound library: the switch's
// click is made into a buffer from its own resource and played on every
// press and spring-back, and nothing is left for the host to find.
#include <gtest/gtest.h>

#include "checks/hosted/sound_watch.h"
#include "module_files.h"

namespace {

using bench::SoundAction;
using testing_support::fixture_path;
using testing_support::module_path;

std::vector<std::string> words(const std::vector<SoundAction>& actions) {
  std::vector<std::string> out;
  for (const SoundAction& a : actions)
    out.push_back((a.kind == SoundAction::play ? "play " : a.kind == SoundAction::loop ? "loop " : "stop ") + a.resource);
  return out;
}

TEST(SoundWatch, TheSwitchPlaysItsClickOnPressAndSpringBack) {
  bench::SoundWatch sounds;
  host::Host h;
  std::string error;
  ASSERT_TRUE(h.load(module_path("flipswitch"), error)) << error;
  sounds.attach(h);
  h.set_variable(1, 100);
  h.install();
  uint64_t seen = 0;
  EXPECT_TRUE(sounds.actions_since(seen).empty()) << "a sound before any press";
  ASSERT_TRUE(h.click(20, 30));
  EXPECT_EQ(words(sounds.actions_since(seen)), std::vector<std::string>{"play CLICK"});
  h.set_variable(1, 109);
  h.update();
  EXPECT_EQ(words(sounds.actions_since(seen)), std::vector<std::string>{"play CLICK"});
  h.kill();
  h.unload();
  EXPECT_TRUE(h.faults().empty()) << h.faults()[0];
}

// Under the machine's own DirectSound a lookup is seen only once the
// device opens, which in a sandbox it never does: the bench's device
// always opens, so a missing sound is found every time.
TEST(SoundWatch, AMissingSoundIsAFaultEveryTime) {
  for (int i = 0; i < 3; ++i) {
    bench::SoundWatch sounds;
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(fixture_path("fault_sound_missing"), error)) << error;
    sounds.attach(h);
    h.install();
    ASSERT_EQ(h.faults().size(), 1u);
    EXPECT_EQ(h.faults()[0], "the module looks up the sound CHIMES, but it carries no RCDATA resource of that name; "
                             "the nearest it has is CHIME: give the sound and its resource one name");
    h.kill();
    h.unload();
  }
}

// A flood is a sound started at each of FLOOD_UPDATES updates in a row
// with no input between: one update fewer, or an input in the middle, is
// none; the tick counter is the host's clock, not an input.
TEST(SoundWatch, AFloodIsEighteenUpdatesInARowWithNoInput) {
  struct Case {
    std::vector<int> runs;  // updates, with a set of variable 163 between runs
    uint32_t between = 163;
    bool flood;
  };
  const int n = bench::FLOOD_UPDATES;
  const Case cases[] = {
      {{n - 1}, 163, false},
      {{n}, 163, true},
      {{n - 1, n - 1}, 163, false},
      {{n - 1, n}, 163, true},
      {{n - 1, 1}, 1, true},  // a tick between
  };
  for (const Case& c : cases) {
    bench::SoundWatch sounds;
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(fixture_path("fault_sound_flood"), error)) << error;
    sounds.attach(h);
    h.install();
    for (size_t i = 0; i < c.runs.size(); ++i) {
      if (i) h.set_variable(c.between, double(i));
      for (int u = 0; u < c.runs[i]; ++u) h.update();
    }
    std::string said;
    for (size_t i = 0; i < h.faults().size(); ++i)
      if (h.fault_kinds()[i] == host::FaultKind::sound_flood) said = h.faults()[i];
    EXPECT_EQ(!said.empty(), c.flood) << c.runs.size() << " runs, the last " << c.runs.back() << ": " << said;
    h.kill();
    h.unload();
  }
}

// Kill must give back what the module made: the switch does, the fixture
// that skips sound_release keeps its device and buffer.
TEST(SoundWatch, WhatKillLeavesHeldIsAFault) {
  for (auto [path, held] : {std::pair{module_path("flipswitch"), false}, {fixture_path("fault_sound_kept"), true}}) {
    bench::SoundWatch sounds;
    host::Host h;
    std::string error;
    ASSERT_TRUE(h.load(path, error)) << error;
    sounds.attach(h);
    h.install();
    h.update();
    h.kill();
    size_t kept = 0;
    for (host::FaultKind k : h.fault_kinds()) kept += k == host::FaultKind::held_after_kill;
    EXPECT_EQ(kept, held ? 1u : 0u) << path;
    h.unload();
  }
}

}  // namespace
