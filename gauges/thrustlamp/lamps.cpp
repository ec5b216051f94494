#include "lamps.h"

#include "float_bits.h"

constinit int32_t unlock_test_count = 0;
constinit int32_t thrust_test_count = 0;

// Dark only when the value is strictly above the threshold, so a NaN lights.
static double lamp_state(int32_t test_count, const HOST_VARIABLE* variable, double threshold) {
  if (test_count > 0) return 0.0;
  return above_negative(bits_of(variable->value.n), threshold) ? -1.0 : 0.0;
}

double __stdcall unlock_lamp_state(HOST_VARIABLE* state_variable) {
  return lamp_state(unlock_test_count, state_variable, -1.0);
}

double __stdcall thrust_lamp_state(HOST_VARIABLE* state_variable) {
  return lamp_state(thrust_test_count, state_variable, -2000.0);
}

int32_t __stdcall unlock_lamp_press(uint32_t, uint32_t) {
  unlock_test_count = LAMP_TEST_UPDATES;
  return 0;
}

int32_t __stdcall thrust_lamp_press(uint32_t, uint32_t) {
  thrust_test_count = LAMP_TEST_UPDATES;
  return 0;
}

void gauge_own_install(MODULE_HANDLE) {}
void gauge_own_update_before() {}

// Most updates find no lamp test running: one test of both counts.
void gauge_own_update_after() {
  if (__builtin_expect((unlock_test_count | thrust_test_count) != 0, 0)) {
    if (unlock_test_count > 0) --unlock_test_count;
    if (thrust_test_count > 0) --thrust_test_count;
  }
}

void gauge_own_kill() {}
