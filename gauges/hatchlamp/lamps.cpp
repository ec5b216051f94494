#include "lamps.h"

constinit int32_t slat_test_count = 0;
constinit int32_t door_test_count = 0;
constinit int32_t door_hold_count = 0;
constinit float door_last_value = 0.0f;

// Lit only when strictly above 0, so a NaN stays dark.
double __stdcall slat_lamp_state(HOST_VARIABLE* state_variable) {
  if (slat_test_count > 0) return 0.0;
  return state_variable->value.n > 0.0 ? 0.0 : -1.0;
}

// The tests use the 64-bit value; only the counting step sees the rounded copy.
double __stdcall door_lamp_state(HOST_VARIABLE* state_variable) {
  const double v = state_variable->value.n;
  double result = -1.0;
  door_last_value = static_cast<float>(v);
  if (door_test_count > 0) result = 0.0;
  if (v >= 3.0 && v <= 16000.0) result = 0.0;
  if (door_hold_count > 0 && v >= 16000.0) result = 0.0;
  return result;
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
  if (!(door_last_value > 0.0f)) door_hold_count = DOOR_HOLD_UPDATES;  // NaN arms too
  if (slat_test_count > 0) --slat_test_count;
  if (door_test_count > 0) --door_test_count;
  if (door_last_value >= 16000.0f && door_hold_count > 0) --door_hold_count;
}

void gauge_own_kill() {}
