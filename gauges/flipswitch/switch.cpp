#include "switch.h"

#include "float_bits.h"

constinit uint32_t time1 = 0;
constinit uint32_t time2 = NO_SPRING;

// The tick from the value's bit pattern: truncated toward zero to 64 bits,
// low 32 kept, so 100.9 reads as 100. Out of the 64-bit range (and NaN) a
// conversion yields the integer indefinite, whose low half is 0; say so
// rather than leave it undefined. Integer shifts give the same result as
// the FPU's conversion without its rounding mode or a round trip through
// memory.
[[gnu::noinline, gnu::cold]] static uint32_t tick_of_any(uint32_t hi, uint32_t lo) {
  const int exponent = int(hi >> 20 & 0x7FF) - 1023;  // the value is 1.m x 2^exponent
  if (exponent < 0 || exponent > 62) return 0;         // below 1, or 2^63 and beyond
  const uint32_t top = (hi & 0xFFFFF) | 0x100000;      // the mantissa's upper 21 bits, with the leading 1
  uint32_t whole;                                      // low 32 bits of the whole part
  if (exponent >= 52) {
    whole = lo << (exponent - 52);
  } else {
    const int right = 52 - exponent;
    whole = right >= 32 ? top >> (right - 32) : lo >> right | top << (32 - right);
  }
  return hi & 0x80000000u ? 0u - whole : whole;
}

// A running counter is 0 or a whole number below 2^21 for its first 32
// hours at 18 ticks a second: the high word alone holds it.
[[gnu::always_inline]] static inline uint32_t tick_of(const double& v) {
  const uint32_t hi = high_word(v), biased = hi >> 20;  // the sign bit puts negatives above 2047
  if (biased - 1023 <= 20) return ((hi & 0xFFFFF) | 0x100000) >> (1043 - biased);  // 1 <= v < 2^21
  if (biased < 1023) return 0;                                                     // 0 <= v < 1
  return tick_of_any(hi, low_word(v));
}

[[gnu::always_inline]] static inline void read_tick() {
  panels()->variable_refresh(&ticks);
  time1 = tick_of(ticks.value.n);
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

// Out of the update's line, so that the update saves no registers for it.
[[gnu::noinline, gnu::cold]] static void release_spring() {
  sound_play(&master, SOUND_PLAY_ONCE);
  time2 = NO_SPRING;
  show_lever(false);
}

void __stdcall switch_update() {
  read_tick();
  // Due once nine or more ticks have passed since the press, counted as an
  // unsigned difference: a counter that jumped past the due tick, or ran
  // backwards, still lets the lever down.
  if (__builtin_expect(time2 != NO_SPRING && time1 - (time2 - SPRING_TICKS) >= SPRING_TICKS, 0)) release_spring();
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
