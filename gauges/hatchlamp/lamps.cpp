#include "lamps.h"

#include "float_bits.h"

constinit int32_t slat_test_count = 0;
constinit int32_t door_test_count = 0;
constinit int32_t door_hold_count = 0;
constinit float door_last_value = 0.0f;

// Lit only when strictly above 0, so a NaN stays dark.
double __stdcall slat_lamp_state(HOST_VARIABLE* state_variable) {
  if (slat_test_count > 0) return 0.0;
  return above_zero(bits_of(state_variable->value.n)) ? 0.0 : -1.0;
}

// The tests use the 64-bit value; only the counting step sees the rounded copy.
// They read its high word alone where that settles them, and the range
// test goes first: it needs no other load and lights the lamp on its own.
double __stdcall door_lamp_state(HOST_VARIABLE* state_variable) {
  const double& v = state_variable->value.n;
  door_last_value = static_cast<float>(v);
  bool lit = within_high_word<pattern(3.0), pattern(16000.0)>(v) || door_test_count > 0 ||
             (door_hold_count > 0 && within_high_word<pattern(16000.0), DOUBLE_INFINITY>(v));
  return lit ? 0.0 : -1.0;
}

int32_t __stdcall slat_lamp_press(uint32_t, uint32_t) {
  slat_test_count = LAMP_TEST_UPDATES;
  return 0;
}

int32_t __stdcall door_lamp_press(uint32_t, uint32_t) {
  door_test_count = LAMP_TEST_UPDATES;
  return 0;
}

void gauge_own_install(MODULE_HANDLE) {}
void gauge_own_update_before() {}

// Runs after elements_update, so door_last_value is this call's value when
// the host evaluated the icons, and 0.0 before the first evaluation. Most
// calls find the door value in travel, between 0 and 16000, and no lamp
// test running: that path is one range test and one test of both counts.
void gauge_own_update_after() {
  const uint32_t last = bits_of(door_last_value);
  if (last - 1 >= pattern(16000.0f) - 1) {
    if (!above_zero(last)) door_hold_count = DOOR_HOLD_UPDATES;  // NaN arms too
    else if (door_hold_count > 0) --door_hold_count;           // 16000 or more (infinity too)
  }
  if (__builtin_expect((slat_test_count | door_test_count) != 0, 0)) {
    if (slat_test_count > 0) --slat_test_count;
    if (door_test_count > 0) --door_test_count;
  }
}

void gauge_own_kill() {}
