// sound_play on a loaded one-buffer set against the buffer's own Play,
// both on the tests' fake DirectSound: a real buffer that plays stays
// playing, and a one-buffer set then returns before Play.
#include "fake_sound.h"
#include "gsound.h"
#include "host/wide_path.h"
#include "timing.h"

namespace perf {
namespace {

// The floor, a call with sound_play's arguments and result like the other
// floors: the record's next buffer, its status asked, then Play.
__attribute__((noinline)) int32_t __stdcall floor_play(SOUND_RECORD* record, uint32_t flags) {
  SOUND_BUFFER_SET* set = record->buffer_set;
  IDirectSoundBuffer* buffer = set->buffers[set->next_buffer];
  DWORD status;
  buffer->lpVtbl->GetStatus(buffer, &status);
  return buffer->lpVtbl->Play(buffer, 0, 0, flags) < 0 ? 0 : 1;
}

}  // namespace

int sound_figures(const std::string& dir) {
  std::string path = dir + "/flipswitch.gau";  // its CLICK resource
  HMODULE m = LoadLibraryW(host::widen(path).c_str());
  if (!m) {
    std::fprintf(stderr, "gaugeperf: cannot load %s\n", path.c_str());
    return 1;
  }
  SOUND_RECORD click = {"CLICK", nullptr};
  SOUND_RECORD* list[] = {&click, nullptr};
  {
  sound_test::FakeSound fake;
  sound_init(list, m);
  if (!click.buffer_set || click.buffer_set->buffer_count != 1 || !click.buffer_set->buffers[0]) {
    std::fprintf(stderr, "gaugeperf: the CLICK set did not load on the fake device\n");
    return 1;
  }
  IDirectSoundBuffer* buffer = click.buffer_set->buffers[0];
  sound_test::FakeBuffer* fb = sound_test::FakeSound::of(buffer);
  // Both loops mark the buffer idle first: the fake's Play marks it playing.
  auto play = [&] {
    fb->status = 0;
    sound_play(&click, SOUND_PLAY_ONCE);
  };
  auto raw = [&] {
    fb->status = 0;
    buffer->lpVtbl->Play(buffer, 0, 0, 0);
  };
  // The floor: the contract asks the buffer's status before it plays.
  auto floor = [&] {
    fb->status = 0;
    floor_play(&click, SOUND_PLAY_ONCE);
  };
  Pair f = side_by_side(play, floor);
  ratio_row("sound_play, one idle buffer (fake device), against GetStatus + Play", f, 1.25, "", true);
  Pair p = side_by_side(play, raw);
  row("(sound_play against Play alone, fake device)", fmt("%.2f ns", p.measured_ns), fmt("%.2f ns", p.baseline_ns),
      fmt("%.2fx", p.ratio()), "—", "for scale");
  sound_release(list);
  }
  // Wine's DirectSound, for scale: Stop before each call keeps the one
  // buffer idle, and costs both loops the same.
  sound_init(list, m);
  if (!click.buffer_set || !click.buffer_set->buffers[0]) {
    row("sound_play, real device", "no device", "—", "—", "—", "not measured");
    return 0;
  }
  IDirectSoundBuffer* real = click.buffer_set->buffers[0];
  auto real_play = [&] {
    real->lpVtbl->Stop(real);
    sound_play(&click, SOUND_PLAY_ONCE);
  };
  auto real_raw = [&] {
    real->lpVtbl->Stop(real);
    real->lpVtbl->Play(real, 0, 0, 0);
  };
  Pair r = side_by_side(real_play, real_raw, 200000, 5);
  row("(sound_play, wine DirectSound, Stop + call)", fmt("%.0f ns", r.measured_ns), fmt("%.0f ns", r.baseline_ns),
      fmt("%.2fx", r.ratio()), "—", "for scale; Stop is in both loops");
  sound_release(list);
  return 0;
}

}  // namespace perf
