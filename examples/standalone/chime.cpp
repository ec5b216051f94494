#include "chime.h"

constinit int32_t lamp_test_count = 0;

// The host calls this whenever it evaluates the lamp, with the icon's own
// variable just refreshed: 0.0 shows the lit image, -1.0 hides it. Not
// above 0 (a NaN too) stays dark.
double __stdcall lamp_state(HOST_VARIABLE* state_variable) {
  if (lamp_test_count > 0) return 0.0;
  return state_variable->value.n > 0.0 ? 0.0 : -1.0;
}

// The host calls this for a click on the lamp while the areas are registered.
int32_t __stdcall lamp_press(uint32_t, uint32_t) {
  lamp_test_count = LAMP_TEST_UPDATES;
  return 0;
}

// The standard routines' hook points (gauge_routines.h).
void gauge_own_install(MODULE_HANDLE) {}
void gauge_own_update_before() {}

// After elements_update, which has just evaluated the lamp.
void gauge_own_update_after() {
  if (lamp_test_count > 0) --lamp_test_count;
}

void gauge_own_kill() {}
