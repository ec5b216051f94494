// @NAME@: one lamp of a version-800 gauge. The host sends services to
// gauge_event and evaluates the lamp after each SERVICE_EVALUATE: its
// second image (lit) while host variable LAMP_VARIABLE is above 0, or for
// LAMP_TEST_TICKS ticks of the host's clock after a click; its first
// (dark) otherwise. Shared by the records and the routines.
#pragma once

#include "module.h"

enum : uint32_t {
  LAMP_VARIABLE = 100,          // the host variable the lamp follows: choose yours
  // A host evaluates as often as it draws, so time is its tick counter
  // (host variable 1), 18 ticks a second, not a count of evaluations.
  TICK_VARIABLE = 1,
  BACKGROUND_IMAGE = 4096,      // bitmap resources of @NAME@.rc
  LAMP_IMAGE = 8192,            // dark; 8193 lit
  GAUGE_WIDTH = 100,            // the background's size in pixels
  GAUGE_HEIGHT = 100,
};
constexpr double LAMP_TEST_TICKS = 18;  // a second of the host's clock

void __stdcall gauge_event(GAUGE_HEADER* header, uint32_t service, uint32_t extra);
double __stdcall lamp_state(HOST_VARIABLE* state_variable);
int32_t __stdcall lamp_press(uint32_t, uint32_t);
