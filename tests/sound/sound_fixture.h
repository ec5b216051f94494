// Tests of the sound library against the fake DirectSound, with the WAV
// resources of the fixture module sound_waves.gau.
#pragma once

#include <gtest/gtest.h>

#include "buffer_set.h"
#include "fake_sound.h"
#include "gsound.h"
#include "sound_buffer.h"
#include "sound_device.h"
#include "wave_resource.h"
#include "waves_module.h"

namespace sound_test {

class SoundTest : public ::testing::Test {
 protected:
  FakeSound sound;

  void SetUp() override {
    ASSERT_NE(waves_module(), nullptr) << "sound_waves.gau not loaded";
    sound_device = nullptr;
    sound_module = waves_module();
  }
  void TearDown() override {
    sound_device = nullptr;
    sound_module = nullptr;
  }
  // A set loaded as sound_init would, on the fake device.
  SOUND_BUFFER_SET* load(const char* name, int32_t count) { return buffer_set_load(&sound.device.com, name, count); }
  static FakeBuffer& at(SOUND_BUFFER_SET* set, int i) { return *FakeSound::of(set->buffers[i]); }
};

}  // namespace sound_test
