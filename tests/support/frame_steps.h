// The steps that drive each gauge's frames in the frames benchmark and in
// the test that keeps those frames' digests: every step sets the gauge's
// variables, every 100th also clicks.
#pragma once

#include "host/host.h"

namespace frame_steps {

inline void thrust_step(host::Host& h, int i) {
  h.set_variable(163, (i / 50) % 2 ? -2500.0 : 0.0);
  if (i % 100 == 0) h.click(10, 10);
}
inline void hatch_step(host::Host& h, int i) {
  h.set_variable(328, (i / 50) % 2 ? 1.0 : 0.0);
  h.set_variable(332, (i / 70) % 2 ? 100.0 : 0.0);
  if (i % 100 == 0) h.click(10, 10);
}
inline void switch_step(host::Host& h, int i) {
  h.set_variable(1, double(i));
  if (i % 100 == 0) h.click(20, 30);
}
inline void frost_step(host::Host& h, int i) {
  h.set_variable(341, (i / 50) % 2 ? -20.0 : 0.0);
  h.set_variable(614, 4000.0);
}

}  // namespace frame_steps
