#include "@NAME@.h"
#include "record_builders.h"

constinit HOST_VARIABLE ticks = host_variable(TICK_VARIABLE);
constinit double lamp_test_until = 0;  // the tick the lamp test ends at
constinit int32_t lamp_tested = 0;     // 1 while this evaluation is a lamp test's

static double tick_now() {
  panels()->variable_refresh(&ticks);
  return ticks.value.n;
}

// The host's one call into the gauge (services.h says when each comes).
// Numbers the gauge does not know do nothing.
void __stdcall gauge_event(GAUGE_HEADER*, uint32_t service, uint32_t) {
  switch (service) {
    case SERVICE_SETUP: break;  // bind named variables here (variable_init_by_name)
    case SERVICE_EVALUATE: lamp_tested = tick_now() < lamp_test_until; break;
    case SERVICE_RESET:
      lamp_test_until = 0;
      lamp_tested = 0;
      break;
    case SERVICE_RELEASE: break;  // free here what set-up took
    default: break;
  }
}

// The host calls this whenever it evaluates the lamp, with the icon's own
// variable just refreshed. Not above 0 (a NaN too) stays dark.
double __stdcall lamp_state(HOST_VARIABLE* state_variable) {
  if (lamp_tested) return 1.0;
  return state_variable->value.n > 0.0 ? 1.0 : 0.0;
}

// The host calls this for a click on the lamp between set-up and release.
int32_t __stdcall lamp_press(uint32_t, uint32_t) {
  lamp_test_until = tick_now() + LAMP_TEST_TICKS;
  return 0;
}
