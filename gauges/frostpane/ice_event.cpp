/*
 * Works out whether frost shows, driven by the host's service calls. Set-up binds two variables by
 * name; each evaluation combines them with two numbered ones into ice_shown. The icon's state
 * routine only reads that flag.
 */
#include "frostpane.h"

constinit int32_t ice_shown = 0;

static const char ANTI_ICE_NAME[] = "windshield_anti_ice";
static const char ANTI_FOG_NAME[] = "windshield_anti_fog";

// A cell not yet bound counts as on: no frost before set-up has bound it.
static bool cell_on(const HOST_VARIABLE& v) { return !v.var_data || *static_cast<int32_t*>(v.var_data) != 0; }

static void cell_clear(HOST_VARIABLE& v) {
  if (v.var_data) *static_cast<int32_t*>(v.var_data) = 0;
}

static void setup() {
  sound_setup();
  panels()->variable_init_by_name(&anti_ice_var, ANTI_ICE_NAME);
  panels()->variable_init_by_name(&anti_fog_var, ANTI_FOG_NAME);
}

// Strict comparisons: a NaN fails them, so it shows no frost.
static void evaluate() {
  sound_find_or_load();
  panels()->variable_refresh(&ice_low_var);
  panels()->variable_refresh(&ice_high_var);
  // With both cells 0, -12.5 and 3600.0 give frost; exactly -12.0 or 3500.0 does not.
  bool icing = ice_low_var.value.n < -12.0 && ice_high_var.value.n > 3500.0 && !cell_on(anti_ice_var) &&
               !cell_on(anti_fog_var);
  ice_shown = icing ? 1 : 0;
}

static void reset() {
  // Later resets leave the cells and ice_shown as they are.
  if (reset_done != 0) return;
  reset_done = 1;
  ice_shown = 0;
  cell_clear(anti_ice_var);
  cell_clear(anti_fog_var);
}

void __stdcall ice_event(GAUGE_HEADER*, uint32_t service, uint32_t) {
  switch (service) {
    case SERVICE_SETUP: setup(); break;
    case SERVICE_EVALUATE: evaluate(); break;
    case SERVICE_RESET: reset(); break;
    case SERVICE_RELEASE: sound_release(); break;
    default: break;
  }
}

// Never -1.0, so the icon is not hidden here: 0.0 picks image 4864, 1.0 picks 4865.
double __stdcall ice_icon_state(HOST_VARIABLE*) { return ice_shown != 0 ? 1.0 : 0.0; }
