// chime: one push-to-test lamp. It lights while host variable
// LAMP_VARIABLE is above 0, and for LAMP_TEST_UPDATES update calls after a
// click on it. Shared by the records and the routines.
#pragma once

#include "gauge_routines.h"

enum : uint32_t {
  LAMP_VARIABLE = 100,      // the host variable the lamp follows: choose yours
  LAMP_TEST_UPDATES = 10,
  BACKGROUND_IMAGE = 4096,  // bitmap resources of chime.rc
  LAMP_IMAGE = 8192,
  GAUGE_WIDTH = 100,        // the background's size in pixels
  GAUGE_HEIGHT = 100,
};

extern int32_t lamp_test_count;

double __stdcall lamp_state(HOST_VARIABLE* state_variable);
int32_t __stdcall lamp_press(uint32_t, uint32_t);
