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
double __stdcall door_lamp_state(HOST_VARIABLE* state_variable) {
  door_last_value = static_cast<float>(state_variable->value.n);
  // The tests read the value's pattern afresh, in integer registers: one
  // read shared with the conversion would pass through the stack into the
  // FPU, and a store of two halves read back whole stalls.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  const uint64_t v = bits_of(state_variable->value.n);
  bool lit = door_test_count > 0 || within(v, 3.0, 16000.0) || (door_hold_count > 0 && at_least(v, 16000.0));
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
// the host evaluated the icons, and 0.0 before the first evaluation.
void gauge_own_update_after() {
  const uint32_t last = bits_of(door_last_value);
  if (!above_zero(last)) door_hold_count = DOOR_HOLD_UPDATES;  // NaN arms too
  if (slat_test_count > 0) --slat_test_count;
  if (door_test_count > 0) --door_test_count;
  if (at_least(last, 16000.0f) && door_hold_count > 0) --door_hold_count;
}

void gauge_own_kill() {}
