// Buffer sets on the fake device: how they are made, which buffer a play
// uses, and what happens when DirectSound refuses.
#include <string>

#include "sound_fixture.h"

namespace sound_test {
namespace {

constexpr DWORD PLAYING = DSBSTATUS_PLAYING;
constexpr DWORD LOST = DSBSTATUS_BUFFERLOST;

TEST_F(SoundTest, SetDescribesAStaticBufferOverTheResourceData) {
  SOUND_BUFFER_SET* set = load("CLICK", 1);
  ASSERT_NE(set, nullptr);
  const uint8_t* image = resource_image("CLICK");
  EXPECT_EQ(sound.alloc_flags, UINT(LMEM_ZEROINIT));
  // A 16-byte header and one 4-byte buffer pointer.
  EXPECT_EQ(sound.alloc_bytes, 20u);
  EXPECT_EQ(set->wave_data, image + 58);
  EXPECT_EQ(set->wave_bytes, 1322u);
  EXPECT_EQ(set->buffer_count, 1);
  EXPECT_EQ(set->next_buffer, 0);

  const FakeBuffer& b = at(set, 0);
  EXPECT_EQ(b.desc.dwSize, 20u);
  EXPECT_EQ(b.desc.dwFlags, 0x100F2u);
  EXPECT_EQ(b.desc.dwBufferBytes, 1322u);
  EXPECT_EQ(b.desc.dwReserved, 0u);
  // The descriptor points into the resource itself, past the 12-byte RIFF header and the 8-byte
  // chunk header, so the format is not copied.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.desc.lpwfxFormat), image + 20);
  EXPECT_EQ(b.contents(), data_bytes("CLICK"));
  EXPECT_EQ(b.refs, 1) << "the 3D interface the query yields is not kept";
  buffer_set_free(set);
  EXPECT_EQ(sound.live_references(), 0);
}

// Count below 1 makes one buffer; the later ones are duplicates of the first.
class SetCount : public SoundTest, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(SetCount, MakesThatManyBuffers) {
  auto [count, made] = GetParam();
  SOUND_BUFFER_SET* set = load("CLICK", count);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->buffer_count, made);
  // The pointers follow the 16-byte header directly: three buffers take 28 bytes.
  EXPECT_EQ(sound.alloc_bytes, SIZE_T(16 + 4 * made));
  ASSERT_EQ(int(sound.buffers.size()), made);
  for (int i = 1; i < made; ++i) {
    EXPECT_EQ(at(set, i).duplicate_of, &at(set, 0));
    // Being duplicated from must not leave an extra reference on any buffer, or the set could not
    // release them all.
    EXPECT_EQ(at(set, i).refs, 1);
  }
  buffer_set_free(set);
  EXPECT_EQ(sound.live_references(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, SetCount,
                         ::testing::Values(std::pair{-3, 1}, std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2},
                                           std::pair{3, 3}));

TEST_F(SoundTest, FillCopiesBothLockedRegions) {
  // Must be set before the load, because a fake buffer copies the split when it is made. The 1322
  // bytes then come back from Lock as 1000 and 322.
  sound.split = 1000;
  SOUND_BUFFER_SET* set = load("CLICK", 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(at(set, 0).first.size(), 1000u);
  EXPECT_EQ(at(set, 0).second.size(), 322u);
  EXPECT_EQ(at(set, 0).contents(), data_bytes("CLICK"));
  EXPECT_EQ(at(set, 0).unlocks, 1);
  buffer_set_free(set);
}

// Null buffer, null data and zero length are each turned down before Lock is called, so the lock
// count stays at the one from loading.
TEST_F(SoundTest, FillRefusesNothingToCopy) {
  SOUND_BUFFER_SET* set = load("CLICK", 1);
  ASSERT_NE(set, nullptr);
  const uint8_t byte = 1;
  EXPECT_EQ(buffer_fill(nullptr, &byte, 1), 0);
  EXPECT_EQ(buffer_fill(set->buffers[0], nullptr, 1), 0);
  EXPECT_EQ(buffer_fill(set->buffers[0], &byte, 0), 0);
  EXPECT_EQ(at(set, 0).locks, 1) << "only the load locked";
  buffer_set_free(set);
}

// The failure table for making a set: which fault, from which call.
struct MakeCase {
  const char* name;
  // Pointer to the FakeSound member to arm, so one test body can break any call.
  Fault FakeSound::*fault;
  Fault setting;
  int32_t count;
  // Whether load returns a set at all; a set may exist even though its first buffer is null.
  bool set_made;
  bool first_buffer;
};
void PrintTo(const MakeCase& c, std::ostream* os) { *os << c.name; }

// A failed first buffer is tolerated, a failed later one is not. With from 1 and count 1 only the
// first creation fails, so the second buffer is made fresh; with from 1 alone the second fails too
// and no set comes back.
const MakeCase make_cases[] = {
    {"create_fails_first", &FakeSound::create_buffer, {.from = 1}, 1, true, false},
    {"lock_fails_first", &FakeSound::lock, {.from = 1}, 1, true, false},
    {"query_fails_first", &FakeSound::query, {.from = 1}, 1, true, false},
    {"duplicate_fails_fresh_buffer_instead", &FakeSound::duplicate, {.from = 1}, 2, true, true},
    {"first_fails_later_is_fresh", &FakeSound::create_buffer, {.from = 1, .count = 1}, 2, true, false},
    {"first_fails_later_fails", &FakeSound::create_buffer, {.from = 1}, 2, false, false},
    {"allocation_fails", &FakeSound::alloc, {.from = 1}, 1, false, false},
    {"resource_lookup_fails", &FakeSound::find, {.from = 1}, 1, false, false},
};

class MakeFailure : public SoundTest, public ::testing::WithParamInterface<MakeCase> {};

TEST_P(MakeFailure, GivesTheSetItsBuffersOrNothing) {
  const MakeCase& c = GetParam();
  // Armed before the load, since the calls under test happen inside it.
  sound.*c.fault = c.setting;
  SOUND_BUFFER_SET* set = load("CLICK", c.count);
  ASSERT_EQ(set != nullptr, c.set_made);
  if (set) {
    EXPECT_EQ(set->buffers[0] != nullptr, c.first_buffer);
    for (int i = 1; i < set->buffer_count; ++i) {
      ASSERT_NE(set->buffers[i], nullptr);
      // In these cases duplication either fails or has no first buffer to copy, so each later
      // buffer is created and filled on its own.
      EXPECT_EQ(at(set, i).duplicate_of, nullptr);
      EXPECT_EQ(at(set, i).contents(), data_bytes("CLICK"));
    }
    // Playing starts at buffer 0 and does not skip to a good later buffer when that one is null.
    EXPECT_EQ(buffer_set_play(set, 0), c.first_buffer ? 1 : 0);
    buffer_set_free(set);
  }
  EXPECT_EQ(sound.live_references(), 0) << "every buffer made was released, every block freed";
}

INSTANTIATE_TEST_SUITE_P(Faults, MakeFailure, ::testing::ValuesIn(make_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A later buffer that can be neither duplicated nor made frees the set.
class LaterBufferFailure : public SoundTest, public ::testing::WithParamInterface<Fault FakeSound::*> {};

TEST_P(LaterBufferFailure, FreesTheWholeSet) {
  // Failing every duplication sends the later buffers down the create, lock and query path. The
  // first buffer uses call 1 of the armed function, so failing from call 2 hits the second buffer.
  sound.duplicate = {.from = 1};
  sound.*GetParam() = {.from = 2};
  EXPECT_EQ(load("CLICK", 3), nullptr);
  // One free for the set's single block; the reference count below covers the buffers.
  EXPECT_EQ(sound.frees, 1);
  EXPECT_EQ(sound.live_references(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, LaterBufferFailure,
                         ::testing::Values(&FakeSound::create_buffer, &FakeSound::lock, &FakeSound::query), FaultName());

// Owns a two-buffer set for each test. TearDown frees it and checks for leaks, so tests here must
// not free it themselves.
class TwoBuffers : public SoundTest {
 protected:
  SOUND_BUFFER_SET* set = nullptr;
  void SetUp() override {
    SoundTest::SetUp();
    set = load("CLICK", 2);
    ASSERT_NE(set, nullptr);
  }
  void TearDown() override {
    buffer_set_free(set);
    EXPECT_EQ(sound.live_references(), 0);
    SoundTest::TearDown();
  }
};

TEST_F(TwoBuffers, RotatesPastASoundingBufferAndCutsOffTheOldest) {
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(at(set, 0).plays, 1);
  EXPECT_EQ(buffer_set_play(set, 0), 1);  // buffer 0 still sounds
  EXPECT_EQ(at(set, 1).plays, 1);
  // The index names the buffer played last, not the one after it.
  EXPECT_EQ(set->next_buffer, 1);
  EXPECT_EQ(buffer_set_play(set, 0), 1);  // both sound
  EXPECT_EQ(set->next_buffer, 0);
  // Buffer 0 has sounded longest, so it is stopped and rewound before it starts again, while
  // buffer 1 plays on.
  EXPECT_EQ(at(set, 0).stops, 1);
  EXPECT_EQ(at(set, 0).rewinds, 1);
  EXPECT_EQ(at(set, 0).plays, 2);
  EXPECT_EQ(at(set, 1).stops, 0);
}

TEST_F(TwoBuffers, UsesAnIdleBufferAgainAndAgain) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(buffer_set_play(set, 0), 1);
    // The fake never ends a sound by itself, so the test clears the status. The set tries its
    // current buffer first and moves on only when that one is busy.
    at(set, 0).status = 0;  // the sound has ended
  }
  EXPECT_EQ(at(set, 0).plays, 3);
  EXPECT_EQ(at(set, 1).plays, 0);
  EXPECT_EQ(set->next_buffer, 0);
}

// Looping is accepted only for a set of one buffer; here it is refused before either buffer is
// touched.
TEST_F(TwoBuffers, RefusesToLoop) {
  EXPECT_EQ(buffer_set_play(set, DSBPLAY_LOOPING), 0);
  EXPECT_EQ(at(set, 0).plays + at(set, 1).plays, 0);
}

TEST_F(TwoBuffers, RestoresAndRefillsALostBufferItRotatesTo) {
  // Marking buffer 0 as playing forces the step to the lost buffer 1.
  at(set, 0).status = PLAYING;
  at(set, 1).status = LOST;
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(at(set, 1).restores, 1);
  // The fake's restore leaves zeros, so matching bytes prove that the data was copied in again.
  EXPECT_EQ(at(set, 1).contents(), data_bytes("CLICK"));
  EXPECT_EQ(at(set, 1).plays, 1);
}

TEST_F(TwoBuffers, StopStopsAndRewindsEveryBufferAndKeepsTheRotation) {
  buffer_set_play(set, 0);
  buffer_set_play(set, 0);
  EXPECT_EQ(buffer_set_stop(set), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(at(set, i).stops, 1);
    EXPECT_EQ(at(set, i).rewinds, 1);
  }
  // Two plays moved the index to 1, and stopping does not reset it to 0.
  EXPECT_EQ(set->next_buffer, 1);
}

// With 0 and 1 both sounding, buffer 1 is cut off and restarted although buffer 2 is idle: the
// search never goes beyond the next buffer.
TEST_F(SoundTest, LooksOnlyOneBufferAhead) {
  SOUND_BUFFER_SET* set = load("CLICK", 3);
  ASSERT_NE(set, nullptr);
  at(set, 0).status = PLAYING;
  at(set, 1).status = PLAYING;
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(at(set, 1).stops, 1);
  EXPECT_EQ(at(set, 1).plays, 1);
  EXPECT_EQ(at(set, 2).plays, 0);
  buffer_set_free(set);
}

// Same ownership as the two-buffer fixture: TearDown frees the set and checks the references.
class OneBuffer : public SoundTest {
 protected:
  SOUND_BUFFER_SET* set = nullptr;
  void SetUp() override {
    SoundTest::SetUp();
    set = load("CLICK", 1);
    ASSERT_NE(set, nullptr);
  }
  void TearDown() override {
    buffer_set_free(set);
    EXPECT_EQ(sound.live_references(), 0);
    SoundTest::TearDown();
  }
  FakeBuffer& b() { return at(set, 0); }
};

TEST_F(OneBuffer, LeavesASoundingBufferAlone) {
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  // With no other buffer to turn to, a sounding one is neither cut off nor restarted, and the play
  // reports 0.
  EXPECT_EQ(buffer_set_play(set, 0), 0);
  EXPECT_EQ(b().stops + b().rewinds, 0);
  EXPECT_EQ(b().plays, 1);
  b().status = 0;
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(b().plays, 2);
}

TEST_F(OneBuffer, Loops) {
  EXPECT_EQ(buffer_set_play(set, DSBPLAY_LOOPING), 1);
  EXPECT_EQ(b().play_flags, DWORD(DSBPLAY_LOOPING));
}

TEST_F(OneBuffer, FailedStatusQueryCountsAsIdle) {
  b().status = PLAYING;
  // A failing status call hands back all bits set, playing and lost included. Starting without a
  // restore shows that the value is ignored.
  sound.status = {.from = 1};
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(b().restores, 0);
}

TEST_F(OneBuffer, FailedPlayIsNotStarted) {
  sound.play = {.from = 1};
  EXPECT_EQ(buffer_set_play(set, 0), 0);
}

// A lost buffer whose restore or refill fails is not played; the next
// play tries again.
class LostBuffer : public OneBuffer, public ::testing::WithParamInterface<Fault FakeSound::*> {};

TEST_P(LostBuffer, IsTriedAgainOnTheNextPlay) {
  b().status = LOST;
  // Assigned after loading, so the lock made by the load does not use up the single failure.
  sound.*GetParam() = {.from = 1, .count = 1};
  EXPECT_EQ(buffer_set_play(set, 0), 0);
  EXPECT_EQ(b().plays, 0);
  // When the refill is what failed, the fake's restore has already cleared the lost bit, so it is
  // set again by hand; after a failed restore it is still there.
  b().status |= LOST;  // a failed refill leaves it as good as lost
  EXPECT_EQ(buffer_set_play(set, 0), 1);
  EXPECT_EQ(b().contents(), data_bytes("CLICK"));
}

INSTANTIATE_TEST_SUITE_P(Faults, LostBuffer, ::testing::Values(&FakeSound::restore, &FakeSound::lock), FaultName());

TEST_F(SoundTest, SetWithoutFirstBufferNeverPlays) {
  sound.create_buffer = {.from = 1};
  SOUND_BUFFER_SET* set = load("CLICK", 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(buffer_set_play(set, 0), 0);
  EXPECT_EQ(buffer_set_pick(set), nullptr);
  // Stopping succeeds even with no buffer to stop; only a null set gives 0.
  EXPECT_EQ(buffer_set_stop(set), 1);
  buffer_set_free(set);
  EXPECT_EQ(buffer_set_play(nullptr, 0), 0);
  EXPECT_EQ(buffer_set_stop(nullptr), 0);
  EXPECT_EQ(buffer_set_pick(nullptr), nullptr);
  buffer_set_free(nullptr);
}

TEST_F(OneBuffer, ReloadRestoresAndRefillsFromTheResource) {
  // Zeroed first, so the comparison below can pass only if the reload copies the data.
  b().first.assign(b().first.size(), 0);
  EXPECT_EQ(buffer_reload(set->buffers[0], "CLICK"), 1);
  EXPECT_EQ(b().restores, 1);
  EXPECT_EQ(b().contents(), data_bytes("CLICK"));

  EXPECT_EQ(buffer_reload(set->buffers[0], "MISSING"), 0);
  // Still 1: a missing resource is noticed before the buffer is restored.
  EXPECT_EQ(b().restores, 1);
  sound.restore = {.from = 1};
  EXPECT_EQ(buffer_reload(set->buffers[0], "CLICK"), 0);
}

}  // namespace
}  // namespace sound_test
