// The record-level operations: opening and closing the library, plays and
// adjustments, on the fake device.
#include <string>

#include "sound_fixture.h"

namespace sound_test {
namespace {

// Runs the record operations on three records and leaves init to each test, so that a test can set
// a fault before the library opens.
class Sounds : public SoundTest {
 protected:
  SOUND_RECORD click = {"CLICK", nullptr};
  SOUND_RECORD missing = {"MISSING", nullptr};
  SOUND_RECORD odd = {"ODD_CHUNK", nullptr};
  // The null entry ends the list. The missing record stands between two loadable ones, so a load
  // that gave up there would leave odd without a set.
  SOUND_RECORD* list[4] = {&click, &missing, &odd, nullptr};

  // Releases before counting, so whatever is still live is a leak. The base class clears
  // sound_device and must come last, because the release needs the device. A test that has already
  // released goes through sound_release again here.
  void TearDown() override {
    sound_release(list);
    EXPECT_EQ(sound.live_references(), 0);
    SoundTest::TearDown();
  }
  void init() { sound_init(list, waves_module()); }
};

TEST_F(Sounds, InitOpensTheDefaultDeviceForTheActiveWindow) {
  init();
  // The fake starts both arguments at the non-null value 1, so null here proves that the library
  // passed null.
  EXPECT_EQ(sound.create_device_guid, nullptr);
  EXPECT_EQ(sound.create_device_outer, nullptr);
  EXPECT_EQ(sound_device, &sound.device.com);
  EXPECT_EQ(sound_module, waves_module());
  EXPECT_EQ(sound.device.window, fake_window);
  EXPECT_EQ(sound.device.level, DWORD(DSSCL_NORMAL));
}

TEST_F(Sounds, InitLoadsEveryRecordPastAMissingOne) {
  init();
  ASSERT_NE(click.buffer_set, nullptr);
  EXPECT_EQ(click.buffer_set->buffer_count, 1);
  EXPECT_EQ(missing.buffer_set, nullptr);
  ASSERT_NE(odd.buffer_set, nullptr);
  ASSERT_NE(odd.buffer_set->buffers[0], nullptr);
  EXPECT_EQ(at(odd.buffer_set, 0).contents(), data_bytes("ODD_CHUNK"));
  EXPECT_EQ(sound_play(&missing, 0), 0);
  EXPECT_EQ(sound_stop(&missing), 0);
  EXPECT_EQ(sound_stop(&click), 1);
}

TEST_F(Sounds, ReleaseFreesTheBuffersBeforeTheDevice) {
  init();
  EXPECT_EQ(sound_play(&click, 0), 1);
  sound_release(list);
  // The fake starts this at -1, so 0 shows both that the device's last reference went and that no
  // buffer was still held then.
  EXPECT_EQ(sound.buffers_alive_at_device_release, 0);
  EXPECT_EQ(sound.live_references(), 0);
  EXPECT_EQ(sound_device, nullptr);
  EXPECT_EQ(click.buffer_set, nullptr);
  EXPECT_EQ(odd.buffer_set, nullptr);
  EXPECT_EQ(sound_play(&click, 0), 0);
}

// A device that cannot be had or will not cooperate leaves the library
// closed: nothing loads, nothing plays, release does nothing.
class ClosedLibrary : public Sounds, public ::testing::WithParamInterface<Fault FakeSound::*> {};

TEST_P(ClosedLibrary, MakesEveryOperationANoOp) {
  // Fails every call of the chosen kind from the first on. It must be set before init, which makes
  // those calls.
  sound.*GetParam() = {.from = 1};
  init();
  EXPECT_EQ(sound_device, nullptr);
  EXPECT_EQ(sound.device.refs, 0);
  EXPECT_EQ(click.buffer_set, nullptr);
  EXPECT_EQ(odd.buffer_set, nullptr);
  EXPECT_EQ(sound.lookups + sound.allocs, 0);
  EXPECT_EQ(sound_play(&click, 0), 0);
  EXPECT_EQ(sound_stop(&click), 0);
  sound_volume(&click, 0);
  sound_pan(&click, 0);
  sound_frequency(&click, 22050);
  sound_release(list);
  sound_release(list);
  EXPECT_EQ(sound.frees, 0);
  EXPECT_EQ(sound.device.refs, 0) << "the device was released once, if at all";
}

INSTANTIATE_TEST_SUITE_P(Faults, ClosedLibrary, ::testing::Values(&FakeSound::create_device, &FakeSound::cooperative), FaultName());

TEST_F(Sounds, PlaysNeitherAllocateNorLookUp) {
  init();
  int allocs = sound.allocs, lookups = sound.lookups;
  FakeBuffer& b = at(click.buffer_set, 0);
  EXPECT_EQ(sound_play(&click, 0), 1);
  EXPECT_EQ(sound_play(&click, 0), 0);
  // Overwrites the whole status, so the playing bit goes too: the next play finds the buffer lost
  // but not sounding, and succeeds without looking the resource up again.
  b.status = DSBSTATUS_BUFFERLOST;
  EXPECT_EQ(sound_play(&click, 0), 1);
  EXPECT_EQ(b.contents(), data_bytes("CLICK"));
  sound_volume(&click, -100);
  EXPECT_EQ(sound_stop(&click), 1);
  EXPECT_EQ(sound.allocs, allocs);
  EXPECT_EQ(sound.lookups, lookups);
}

enum Adjust { VOLUME, PAN, FREQUENCY };

// Both numbers are kept as 32 bits so that one table serves signed volume and pan and unsigned
// frequency. 0xFFFFFFFF as a frequency is 4294967295 and clamps to 100000; read as -1 it would
// come out as 100.
struct ClampCase {
  const char* name;
  Adjust op;
  uint32_t value;  // as the 32 bits passed
  uint32_t set;
};
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

// The limits are -10000 to 0 for volume, -10000 to 10000 for pan and 100 to 100000 for frequency.
const ClampCase clamp_cases[] = {
    {"volume_positive", VOLUME, 1, 0},
    {"volume_high", VOLUME, 0x7FFFFFFF, 0},
    {"volume_in_range", VOLUME, uint32_t(-2500), uint32_t(-2500)},
    {"volume_lowest", VOLUME, uint32_t(-10000), uint32_t(-10000)},
    {"volume_below", VOLUME, uint32_t(-10001), uint32_t(-10000)},
    {"volume_very_low", VOLUME, 0x80000000, uint32_t(-10000)},
    {"pan_above", PAN, 10001, 10000},
    {"pan_in_range", PAN, uint32_t(-300), uint32_t(-300)},
    {"pan_below", PAN, uint32_t(-20000), uint32_t(-10000)},
    {"frequency_zero", FREQUENCY, 0, 100},
    {"frequency_50", FREQUENCY, 50, 100},
    {"frequency_in_range", FREQUENCY, 22050, 22050},
    {"frequency_above", FREQUENCY, 100001, 100000},
    {"frequency_minus_one", FREQUENCY, 0xFFFFFFFF, 100000},
};

class Clamp : public Sounds, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(Clamp, PassesTheClampedValue) {
  const ClampCase& c = GetParam();
  init();
  FakeBuffer& b = at(click.buffer_set, 0);
  switch (c.op) {
    case VOLUME:
      sound_volume(&click, int32_t(c.value));
      // Exactly one call must have reached the buffer, and the check guards the index below. The
      // buffer has to be idle for this, since a one-buffer set that sounds is skipped.
      ASSERT_EQ(b.volumes.size(), 1u);
      EXPECT_EQ(uint32_t(b.volumes[0]), c.set);
      break;
    case PAN:
      sound_pan(&click, int32_t(c.value));
      ASSERT_EQ(b.pans.size(), 1u);
      EXPECT_EQ(uint32_t(b.pans[0]), c.set);
      break;
    case FREQUENCY:
      sound_frequency(&click, c.value);
      ASSERT_EQ(b.frequencies.size(), 1u);
      EXPECT_EQ(b.frequencies[0], c.set);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Clamp, ::testing::ValuesIn(clamp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sounds, AdjustmentsSkipAOneBufferSetThatSounds) {
  init();
  FakeBuffer& b = at(click.buffer_set, 0);
  sound_play(&click, 0);
  sound_volume(&click, -100);
  sound_pan(&click, 100);
  sound_frequency(&click, 11025);
  EXPECT_TRUE(b.volumes.empty() && b.pans.empty() && b.frequencies.empty());
  EXPECT_EQ(b.stops, 0);
}

// On a larger set an adjustment picks, as a play would: it reaches the
// buffer the next play uses.
TEST_F(Sounds, AdjustmentsReachTheBufferTheNextPlayUses) {
  init();
  // Init gave the record one buffer, so its set is swapped for one of two. Freeing the old set
  // first keeps its references from being lost, which TearDown would report.
  buffer_set_free(click.buffer_set);
  click.buffer_set = buffer_set_load(sound_device, "CLICK", 2);
  ASSERT_NE(click.buffer_set, nullptr);
  sound_play(&click, 0);
  sound_volume(&click, -100);
  EXPECT_TRUE(at(click.buffer_set, 0).volumes.empty());
  EXPECT_EQ(at(click.buffer_set, 1).volumes, std::vector<LONG>{-100});
  // Buffer 0 is sounding, so the volume call moves next_buffer from 0 to 1 and leaves it there for
  // the next play.
  EXPECT_EQ(click.buffer_set->next_buffer, 1);
}

TEST_F(Sounds, OperationsOnARecordWithoutASetDoNothing) {
  init();
  sound_volume(&missing, 0);
  sound_pan(&missing, 0);
  sound_frequency(&missing, 0);
  EXPECT_EQ(sound_play(&missing, SOUND_PLAY_LOOPING), 0);
}

}  // namespace
}  // namespace sound_test
