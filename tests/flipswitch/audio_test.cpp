// The click really sounds: with ALSA's file plugin as the default device,
// what wine mixes lands in a file, and a press and a spring-back each put
// sound there, with silence between them.
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gauge_fixture.h"
#include "modfile/file_io.h"

namespace {

using testing_support::GaugeTest;

std::vector<uint8_t> captured() {
  std::vector<uint8_t> bytes;
  std::string reason;
  std::string path = testing_support::environment("AUDIO_CAPTURE");
  if (!path.empty()) modfile::read_file(path, bytes, reason);
  return bytes;
}

// Silence is zero in every signed format wine mixes to.
size_t sounding(const std::vector<uint8_t>& b, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < b.size(); ++i) n += b[i] != 0;
  return n;
}

size_t last_sound(const std::vector<uint8_t>& b) {
  for (size_t i = b.size(); i > 0; --i)
    if (b[i - 1]) return i;
  return 0;
}

// The mixer streams on its own, silence included, with a latency of its
// own: wait until sound has landed after `from` and then stopped coming
// for a while, so that all of a click is there. Returns the file's size.
size_t after_sound(size_t from) {
  for (int i = 0; i < 100 && sounding(captured(), from, SIZE_MAX) == 0; ++i) Sleep(50);
  size_t last = last_sound(captured());
  for (int quiet = 0, i = 0; quiet < 6 && i < 100; ++i) {
    Sleep(50);
    size_t now = last_sound(captured());
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
  return captured().size();
}

class SwitchAudio : public GaugeTest {};

TEST_F(SwitchAudio, PressAndSpringBackAreHeard) {
  ASSERT_FALSE(testing_support::environment("AUDIO_CAPTURE").empty());
  load("flipswitch");
  host.set_variable(1, 100);
  host.install();
  Sleep(300);
  size_t start = captured().size();
  EXPECT_EQ(sounding(captured(), 0, start), 0u) << "sound before any press";

  ASSERT_TRUE(host.click(20, 30));
  size_t after_press = after_sound(start);
  EXPECT_GT(sounding(captured(), start, after_press), 100u) << "the press made no sound";

  host.set_variable(1, 104);
  host.update();
  Sleep(500);
  size_t after_quiet = captured().size();
  EXPECT_EQ(sounding(captured(), after_press, after_quiet), 0u) << "sound without a click";

  host.set_variable(1, 109);
  host.update();
  size_t after_spring = after_sound(after_quiet);
  EXPECT_GT(sounding(captured(), after_quiet, after_spring), 100u) << "the spring-back made no sound";
  host.kill();
}

}  // namespace
