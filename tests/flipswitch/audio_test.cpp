// The click really sounds: with ALSA's file plugin as the default device,
// what wine mixes lands in a file, and a press and a spring-back each put
// sound there, with silence between them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gauge_fixture.h"

namespace {

using testing_support::GaugeTest;

std::vector<uint8_t> captured() {
  std::vector<uint8_t> bytes;
  std::string reason;
  const char* path = std::getenv("AUDIO_CAPTURE");
  if (path) host::read_file(path, bytes, reason);
  return bytes;
}

// Silence is zero in every signed format wine mixes to.
size_t sounding(const std::vector<uint8_t>& b, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < b.size(); ++i) n += b[i] != 0;
  return n;
}

// The mixer streams on its own, silence included; give a 60 ms click
// ample time to pass through it before reading what landed.
size_t settle() {
  Sleep(700);
  return captured().size();
}

class SwitchAudio : public GaugeTest {};

TEST_F(SwitchAudio, PressAndSpringBackAreHeard) {
  ASSERT_NE(std::getenv("AUDIO_CAPTURE"), nullptr);
  load("flipswitch");
  host.set_variable(1, 100);
  host.install();
  size_t start = settle();

  ASSERT_TRUE(host.click(20, 30));
  size_t after_press = settle();
  EXPECT_GT(sounding(captured(), start, after_press), 100u) << "the press made no sound";

  host.set_variable(1, 104);
  host.update();
  size_t after_quiet = settle();
  EXPECT_EQ(sounding(captured(), after_press, after_quiet), 0u) << "sound without a click";

  host.set_variable(1, 109);
  host.update();
  size_t after_spring = settle();
  EXPECT_GT(sounding(captured(), after_quiet, after_spring), 100u) << "the spring-back made no sound";
  host.kill();
}

}  // namespace
