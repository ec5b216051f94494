// The seven routines of a version-610 header. Each forwards the host's call
// to the host's element or mouse operation with the gauge's root element;
// a gauge adds its own work at the hook points below. The host calls them
// on its gauge thread, one at a time; they keep no state of their own.
#pragma once

#include "module.h"

// Records every version-610 gauge defines under these names; the gauge
// owns them, the routines below pass them to the host.
extern GAUGE_HEADER gauge_header;
extern ELEMENT_HEAD* list[];         // entry 0, the root, is `background`
extern STATIC_ELEMENT background;
extern MOUSE_AREA mouse_rect[];

// First, with the module's handle: elements_install, mouse_areas_install
// (image_data + 4), mouse_areas_register, then gauge_own_install. The
// areas' handlers may be called from its end to the start of gauge_kill.
void __stdcall gauge_install(MODULE_HANDLE module);
// Repeatedly while installed: gauge_own_update_before, elements_update
// (which evaluates the icons), gauge_own_update_after. Gauges that count
// time in updates count here.
void __stdcall gauge_update();
// As the host needs them, between install and kill: pure forwarding.
void __stdcall gauge_query();
void __stdcall gauge_initialize();
void __stdcall gauge_generate(uint32_t value);
void __stdcall gauge_draw();
// Last: mouse_areas_unregister, elements_kill, then gauge_own_kill. The
// gauge's own state keeps its values; a later install finds it as it was.
void __stdcall gauge_kill();

// The forwarding steps alone, for a gauge that names routines of its own.
// install: elements, then mouse areas with image_data + 4, then register.
void forward_install(MODULE_HANDLE module);
void forward_update();
// kill: unregister the areas before the elements go.
void forward_kill();

// Hook points of gauge_install, gauge_update and gauge_kill. A gauge that
// uses those three routines defines all four hooks, empty where it adds
// nothing; a gauge that names its own routines defines none.
void gauge_own_install(MODULE_HANDLE module);  // after registering areas
void gauge_own_update_before();                // before elements_update
void gauge_own_update_after();                 // after elements_update
void gauge_own_kill();                         // after elements_kill

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // the rest is zero
// A version-610 header naming the standard routines; a gauge with install,
// update or kill routines of its own names them instead.
constexpr GAUGE_HEADER header_610(const char* name, ELEMENT_HEAD** elements, uint32_t gauge_size,
                                  INSTALL_ROUTINE install = gauge_install, GAUGE_ROUTINE update = gauge_update,
                                  GAUGE_ROUTINE kill = gauge_kill) {
  return {.header_version = HEADER_VERSION_610,
          .name = name,
          .elements = elements,
          .query_routine = gauge_query,
          .install_routine = install,
          .initialize_routine = gauge_initialize,
          .update_routine = update,
          .generate_routine = gauge_generate,
          .draw_routine = gauge_draw,
          .kill_routine = kill,
          .gauge_size = gauge_size};
}
#pragma GCC diagnostic pop
