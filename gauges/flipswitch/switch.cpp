#include "switch.h"

constinit uint32_t time1 = 0;
constinit uint32_t time2 = NO_SPRING;

// Truncated toward zero to 64 bits, low 32 kept: 100.9 reads as 100. Out
// of the 64-bit range (and NaN) the conversion yields the integer
// indefinite, whose low half is 0; say so rather than leave it undefined.
// Rounding in the FPU's own mode and stepping back toward zero gives the
// same result without switching the FPU's rounding mode on every update,
// and whatever mode the host has set.
static void read_tick() {
  panels()->variable_refresh(&ticks);
  double v = ticks.value.n;
  if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) {
    time1 = 0;
    return;
  }
  int64_t n = __builtin_llrint(v);
  if (v >= 0 ? double(n) > v : double(n) < v) n += v >= 0 ? -1 : 1;
  time1 = static_cast<uint32_t>(static_cast<uint64_t>(n));
}

static void show_lever(bool up) {
  if (up) {
    panelon.head.image_flags &= ~HIDE_ELEMENT;
    paneloff.head.image_flags |= HIDE_ELEMENT;
  } else {
    panelon.head.image_flags |= HIDE_ELEMENT;
    paneloff.head.image_flags &= ~HIDE_ELEMENT;
  }
}

int32_t __stdcall switch_press(uint32_t, uint32_t) {
  sound_play(&master, SOUND_PLAY_ONCE);
  show_lever(true);
  read_tick();
  time2 = time1 + SPRING_TICKS;
  panels()->key_event_trigger(SWITCH_KEY_EVENT, 0);
  return 0;
}

void __stdcall switch_update() {
  read_tick();
  // Due once nine or more ticks have passed since the press, counted as an
  // unsigned difference: a counter that jumped past the due tick, or ran
  // backwards, still lets the lever down.
  if (time2 != NO_SPRING && time1 - (time2 - SPRING_TICKS) >= SPRING_TICKS) {
    sound_play(&master, SOUND_PLAY_ONCE);
    time2 = NO_SPRING;
    show_lever(false);
  }
  forward_update();
}

void __stdcall switch_install(MODULE_HANDLE module) {
  forward_install(module);
  sound_init(sound_list, module);
}

void __stdcall switch_kill() {
  forward_kill();
  sound_release(sound_list);
}
