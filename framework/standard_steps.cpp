// Kept apart from forwarding.cpp so that a gauge naming its own install,
// update and kill routines links neither these nor the hooks.
#include "gauge_routines.h"

void __stdcall gauge_install(MODULE_HANDLE module) {
  forward_install(module);
  gauge_own_install(module);
}

// Runs at every update: the hooks are inlined into it, with what they
// call, which the compiler leaves as calls once a hook grows past a few
// tests.
__attribute__((flatten)) void __stdcall gauge_update() {
  gauge_own_update_before();
  forward_update();
  gauge_own_update_after();
}

void __stdcall gauge_kill() {
  forward_kill();
  gauge_own_kill();
}
