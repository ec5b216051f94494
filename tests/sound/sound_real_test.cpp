// The library on wine's real DirectSound. RealSound runs with ALSA's
// default device set to the null plugin; NoDevice with no usable device.
// CMake picks the suite and the device per ctest entry.
#include <gtest/gtest.h>

#include "buffer_set.h"
#include "gsound.h"
#include "sound_device.h"
#include "waves_module.h"

namespace sound_test {
namespace {

bool playing(IDirectSoundBuffer* b) {
  DWORD status = 0;
  return b->lpVtbl->GetStatus(b, &status) >= 0 && (status & DSBSTATUS_PLAYING);
}

// The click lasts 60 ms; allow far more before calling it stuck.
bool ends_within(IDirectSoundBuffer* b, DWORD ms) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: a start of
  // 0xFFFFFFF0 and a reading of 0x10 give 32 ms.
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(10))
    if (!playing(b)) return true;
  // One last look, since the buffer may have ended during the final sleep.
  return !playing(b);
}

class RealSound : public ::testing::Test {
 protected:
  SOUND_RECORD click = {"CLICK", nullptr};
  SOUND_RECORD* list[2] = {&click, nullptr};

  void SetUp() override {
    // These checks are fatal, so no test body runs with a null device, set or buffer.
    ASSERT_NE(waves_module(), nullptr);
    sound_init(list, waves_module());
    ASSERT_NE(sound_device, nullptr) << "DirectSound did not open: is ALSA's default the null device?";
    ASSERT_NE(click.buffer_set, nullptr);
    ASSERT_NE(click.buffer_set->buffers[0], nullptr);
  }
  void TearDown() override {
    sound_release(list);
    EXPECT_EQ(sound_device, nullptr);
    EXPECT_EQ(click.buffer_set, nullptr);
  }
};

TEST_F(RealSound, PlaysOnceRefusesWhileSoundingAndPlaysAgainAfterTheEnd) {
  IDirectSoundBuffer* b = click.buffer_set->buffers[0];
  EXPECT_EQ(sound_play(&click, 0), 1);
  EXPECT_EQ(sound_play(&click, 0), 0);
  ASSERT_TRUE(ends_within(b, 2000));
  EXPECT_EQ(sound_play(&click, 0), 1);
  ASSERT_TRUE(ends_within(b, 2000));
}

TEST_F(RealSound, BufferTakesEveryControlAndTheClampedValues) {
  IDirectSoundBuffer* b = click.buffer_set->buffers[0];
  // The starting values differ from the expected ones, so a getter that wrote nothing would fail
  // the checks.
  LONG volume = 1, pan = 0;
  DWORD frequency = 0;
  // The buffer is idle here, which a one-buffer set needs for adjustments to reach it.
  sound_volume(&click, -20000);
  sound_pan(&click, 20000);
  sound_frequency(&click, 0xFFFFFFFF);
  ASSERT_GE(b->lpVtbl->GetVolume(b, &volume), 0);
  ASSERT_GE(b->lpVtbl->GetPan(b, &pan), 0);
  ASSERT_GE(b->lpVtbl->GetFrequency(b, &frequency), 0);
  EXPECT_EQ(volume, -10000);
  EXPECT_EQ(pan, 10000);
  EXPECT_EQ(frequency, 100000u);
}

TEST_F(RealSound, TwoBufferSetDuplicatesAndRotates) {
  SOUND_BUFFER_SET* set = buffer_set_load(sound_device, "CLICK", 2);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->buffers[1], nullptr);
  // The first play takes buffer 0; the second finds it sounding and takes buffer 1. The third is
  // refused because both still sound, so these calls must all fall within the click's 60 ms.
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(set->next_buffer, 1);
  EXPECT_EQ(buffer_set_play(set, DSBPLAY_LOOPING), 0);
  EXPECT_EQ(buffer_set_stop(set), 1);
  EXPECT_FALSE(playing(set->buffers[0]) || playing(set->buffers[1]));
  // This set is not in list, so sound_release would not free it; it must go before TearDown closes
  // the device.
  buffer_set_free(set);
}

// Uses no fixture, because SetUp of RealSound demands an open device.
TEST(NoDevice, LibraryStaysClosedAndEveryOperationDoesNothing) {
  ASSERT_NE(waves_module(), nullptr);
  SOUND_RECORD click = {"CLICK", nullptr};
  SOUND_RECORD* list[2] = {&click, nullptr};
  sound_init(list, waves_module());
  EXPECT_EQ(sound_device, nullptr);
  EXPECT_EQ(click.buffer_set, nullptr);
  EXPECT_EQ(sound_play(&click, 0), 0);
  EXPECT_EQ(sound_play(&click, SOUND_PLAY_LOOPING), 0);
  EXPECT_EQ(sound_stop(&click), 0);
  sound_volume(&click, 0);
  sound_pan(&click, 0);
  sound_frequency(&click, 22050);
  sound_release(list);
  EXPECT_EQ(click.buffer_set, nullptr);
}

}  // namespace
}  // namespace sound_test
