// The service numbers the host sends a version-800 gauge's event_routine,
// in the order a gauge may rely on: SETUP before any EVALUATE or RESET,
// those two in any order and number, RELEASE after the last of them. Any
// other number may come as well; a gauge ignores what it does not know.
#pragma once

#include <stdint.h>

enum : uint32_t {
  SERVICE_SETUP = 4,     // the gauge is set up: bind variables by name here
  SERVICE_EVALUATE = 6,  // before the host evaluates the icons and draws
  SERVICE_RESET = 10,    // the host resets the flight
  SERVICE_RELEASE = 12,  // the gauge is released: free what set-up took
};
