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

}  // namespace
