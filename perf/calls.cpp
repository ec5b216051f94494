// Each gauge's own routines against their contract's floor: a routine that
// makes exactly the calls the contract requires (the forwarding to
// elements_update, the refresh of the tick, the look-up of GaugeSound) and
// nothing else. The module gets an operation table of empty stubs, so only
// the gauge's code is timed. Each is also set against one empty stdcall
// call, for scale.
#include <vector>

#include "host/wide_path.h"
#include "module.h"
#include "timing.h"

namespace perf {
namespace {

uint32_t image_record[8];
int32_t named_cell = 0;  // anti-ice and anti-fog read as off

void __stdcall op_elements(ELEMENT_HEAD*) {}
// The gauge adds 4 to image_data; give it a real record to point into.
void __stdcall op_elements_install(ELEMENT_HEAD* root, MODULE_HANDLE) {
  if (root && root->element_kind == STATIC_ELEMENT_KIND) reinterpret_cast<STATIC_ELEMENT*>(root)->image_data = image_record;
}
void __stdcall op_elements_generate(ELEMENT_HEAD*, uint32_t) {}
MOUSE_AREA* installed_areas = nullptr;
void __stdcall op_areas_install(MOUSE_AREA* areas, GAUGE_HEADER*, void*) { installed_areas = areas; }
void __stdcall op_areas(MOUSE_AREA*, GAUGE_HEADER*) {}
void __stdcall op_key_event(uint32_t, uint32_t) {}
void __stdcall op_init_by_name(HOST_VARIABLE* v, const char*) { v->var_data = &named_cell; }
void __stdcall op_refresh(HOST_VARIABLE*) {}

PANELS stub_table() {
  PANELS t = {};
  t.elements_query = op_elements;
  t.elements_install = op_elements_install;
  t.elements_initialize = op_elements;
  t.elements_update = op_elements;
  t.elements_generate = op_elements_generate;
  t.elements_draw = op_elements;
  t.elements_kill = op_elements;
  t.mouse_areas_install = op_areas_install;
  t.mouse_areas_register = op_areas;
  t.mouse_areas_unregister = op_areas;
  t.key_event_trigger = op_key_event;
  t.variable_init_by_name = op_init_by_name;
  t.variable_refresh = op_refresh;
  return t;
}
PANELS table = stub_table();

// The baselines: same arguments and result as the routine they stand for.
__attribute__((noinline)) void __stdcall empty_update() { asm volatile(""); }
__attribute__((noinline)) double __stdcall empty_state(HOST_VARIABLE*) { return 0.0; }
__attribute__((noinline)) void __stdcall empty_event(GAUGE_HEADER*, uint32_t, uint32_t) { asm volatile(""); }
__attribute__((noinline)) HMODULE __stdcall empty_lookup(const char*) { return nullptr; }
__attribute__((noinline)) int32_t __stdcall empty_handler(uint32_t, uint32_t) { return 0; }

// The floors. Like the gauges they read the table from ImportTable at
// every call and hand the host the gauge's own records.
IMPORT_ENTRY* floor_imports = nullptr;
ELEMENT_HEAD* floor_root = nullptr;
HOST_VARIABLE floor_variables[2] = {};

PANELS* floor_table() { return *reinterpret_cast<PANELS* volatile*>(&floor_imports[0].import_table); }
// A lamp block: the standard update, forwarding only.
__attribute__((noinline)) void __stdcall floor_forward() { floor_table()->elements_update(floor_root); }
// The switch: the tick refreshed, then the standard update.
__attribute__((noinline)) void __stdcall floor_refresh_forward() {
  floor_table()->variable_refresh(&floor_variables[0]);
  floor_table()->elements_update(floor_root);
}
// The frost overlay's evaluation: GaugeSound found (or, when it is not
// loaded, loaded), both variables refreshed.
__attribute__((noinline)) void __stdcall floor_evaluate(GAUGE_HEADER*, uint32_t, uint32_t) {
  if (!GetModuleHandleA("GaugeSound")) LoadLibraryA("GaugeSound");
  floor_table()->variable_refresh(&floor_variables[0]);
  floor_table()->variable_refresh(&floor_variables[1]);
}

// What a gauge's update must do beyond its own work, by gauge.
GAUGE_ROUTINE update_floor(const std::string& name) {
  return name == "flipswitch" ? floor_refresh_forward : floor_forward;
}

struct Icon {
  uint32_t image_id;
  STATE_ROUTINE routine;
  HOST_VARIABLE* variable;  // null for version 800, which embeds none
};

void walk(ELEMENT_HEAD* e, bool v800, std::vector<Icon>& out, int depth = 0) {
  if (!e || depth > 16) return;
  if (e->element_kind == ICON_ELEMENT_KIND) {
    if (v800) {
      auto* icon = reinterpret_cast<ICON_ELEMENT_800*>(e);
      if (icon->state_routine) out.push_back({e->image_id, icon->state_routine, nullptr});
    } else {
      auto* icon = reinterpret_cast<ICON_ELEMENT*>(e);
      if (icon->state_routine) out.push_back({e->image_id, icon->state_routine, &icon->state_variable});
    }
  }
  if (e->children)
    for (ELEMENT_HEAD** c = e->children; *c; ++c) walk(*c, v800, out, depth + 1);
}

Pair time_update(GAUGE_ROUTINE routine, GAUGE_ROUTINE baseline) {
  GAUGE_ROUTINE volatile gauge = routine;
  GAUGE_ROUTINE volatile base = baseline;
  auto a = [&] { gauge(); };
  auto b = [&] { base(); };
  return side_by_side(a, b);
}

Pair time_state(STATE_ROUTINE routine, HOST_VARIABLE* v) {
  STATE_ROUTINE volatile gauge = routine;
  STATE_ROUTINE volatile empty = empty_state;
  auto a = [&] { gauge(v); };
  auto b = [&] { empty(v); };
  return side_by_side(a, b);
}

Pair time_event(EVENT_ROUTINE routine, EVENT_ROUTINE baseline, GAUGE_HEADER* h, uint32_t service) {
  EVENT_ROUTINE volatile gauge = routine;
  EVENT_ROUTINE volatile base = baseline;
  auto a = [&] { gauge(h, service, 0); };
  auto b = [&] { base(h, service, 0); };
  return side_by_side(a, b);
}

Pair time_handler(AREA_HANDLER routine) {
  AREA_HANDLER volatile gauge = routine;
  AREA_HANDLER volatile empty = empty_handler;
  auto a = [&] { gauge(0, 0x20000000); };
  auto b = [&] { empty(0, 0x20000000); };
  return side_by_side(a, b);
}

// Rows go to two tables: against the floor, and against an empty call.
std::string floor_rows, empty_rows;

void both_rows(const std::string& figure, const Pair& floor, const Pair& empty, const std::string& floor_is,
               const std::string& note = "") {
  floor_rows += ratio_text(figure, floor, 1.25, floor_is + (note.empty() ? "" : "; " + note), true);
  empty_rows += text_row(figure, fmt("%.2f ns", empty.measured_ns), fmt("%.2f ns", empty.baseline_ns),
                         fmt("%.2fx", empty.ratio()), "—", "for scale");
}

// A plausible value per variable, so every comparison of the routine runs.
double value_for(uint32_t var_id) {
  switch (var_id) {
    case 163: return -2500.0;  // reverser: both lamps lit
    case 332: return 100.0;    // door in travel
    case 328: return 1.0;      // slats out
    default: return 0.0;
  }
}

bool gauge_figures(const std::string& dir, const std::string& name) {
  std::string path = dir + "/" + name + ".gau";
  HMODULE m = LoadLibraryW(host::widen(path).c_str());
  if (!m) {
    std::fprintf(stderr, "gaugeperf: cannot load %s (error %lu)\n", path.c_str(), GetLastError());
    return false;
  }
  auto* linkage = reinterpret_cast<MODULE_LINKAGE*>(GetProcAddress(m, "Linkage"));
  auto* imports = reinterpret_cast<IMPORT_ENTRY*>(GetProcAddress(m, "ImportTable"));
  if (!linkage || !imports || !linkage->gauges[0]) {
    std::fprintf(stderr, "gaugeperf: %s lacks Linkage or ImportTable\n", path.c_str());
    return false;
  }
  imports[0].import_table = &table;
  floor_imports = imports;
  GAUGE_HEADER* h = linkage->gauges[0];
  floor_root = h->elements ? h->elements[0] : nullptr;
  bool v800 = h->header_version == HEADER_VERSION_800;
  installed_areas = nullptr;
  if (v800) {
    // Installed with GaugeSound findable: the host's sound module is loaded.
    h->event_routine(h, 4, 0);
    auto* block = reinterpret_cast<HOST_VARIABLE*>(reinterpret_cast<char*>(h) + 200);
    block[0].value.n = -20.0;  // 341: cold enough
    block[1].value.n = 4000.0;  // 614: high enough
    both_rows(name + " service 6", time_event(h->event_routine, floor_evaluate, h, 6),
              time_event(h->event_routine, empty_event, h, 6), "floor: GetModuleHandleA, 2 variable_refresh");
  } else {
    h->install_routine(m);
    if (h->update_routine) {
      GAUGE_ROUTINE f = update_floor(name);
      both_rows(name + " update", time_update(h->update_routine, f), time_update(h->update_routine, empty_update),
                f == floor_forward ? "floor: elements_update" : "floor: variable_refresh, elements_update");
    }
  }
  std::vector<Icon> icons;
  walk(h->elements ? h->elements[0] : nullptr, v800, icons);
  for (const Icon& icon : icons) {
    HOST_VARIABLE spare = {};
    HOST_VARIABLE* v = icon.variable ? icon.variable : &spare;
    v->value.n = value_for(v->var_id);
    // A state routine's contract requires no call: its floor is the empty one.
    Pair p = time_state(icon.routine, v);
    both_rows(name + " icon " + std::to_string(icon.image_id) + " state", p, p, "floor: none (an empty call)");
  }
  // Click handlers that make no call of their own (the lamps' tests).
  MOUSE_AREA* areas = v800 ? h->mouse_areas : installed_areas;
  for (int n = 0; areas && n < 16 && areas[n].area_kind != AREA_LIST_END; ++n)
    if (areas[n].area_kind == AREA_CLICK && areas[n].handler && name != "flipswitch") {
      Pair p = time_handler(areas[n].handler);
      both_rows(name + " click area " + std::to_string(n) + " handler", p, p, "floor: none (an empty call)");
    }
  if (v800) {
    // Where service 6 goes: the lookup alone, then the lookup that fails.
    using LOOKUP = HMODULE(WINAPI*)(const char*);
    LOOKUP volatile lookup = GetModuleHandleA;
    LOOKUP volatile empty = empty_lookup;
    auto a = [&] { lookup("GaugeSound"); };
    auto b = [&] { empty("GaugeSound"); };
    Pair g = side_by_side(a, b);
    empty_rows += text_row("(GetModuleHandleA(\"GaugeSound\") alone)", fmt("%.2f ns", g.measured_ns),
                           fmt("%.2f ns", g.baseline_ns), fmt("%.2fx", g.ratio()), "—", "what service 6 spends");
    h->event_routine(h, 12, 0);
    SetDllDirectoryA(nullptr);
    if (!GetModuleHandleA("GaugeSound")) {
      // Every call tries LoadLibraryA, which fails: few calls are enough.
      EVENT_ROUTINE volatile gauge = h->event_routine;
      EVENT_ROUTINE volatile base = floor_evaluate;
      auto ga = [&] { gauge(h, 6, 0); };
      auto fa = [&] { base(h, 6, 0); };
      Pair p = side_by_side(ga, fa, 2000, 3);
      both_rows(name + " service 6, no GaugeSound", p, time_event(h->event_routine, empty_event, h, 6),
                "floor: GetModuleHandleA, LoadLibraryA that fails, 2 variable_refresh");
      h->event_routine(h, 12, 0);
    }
  } else if (h->kill_routine) {
    h->kill_routine();
  }
  return true;
}

}  // namespace

int calls_figures(const std::string& dir, const std::string& sound_dir) {
  SetDllDirectoryW(host::widen(sound_dir).c_str());
  bool ok = true;
  for (const char* name : {"thrustlamp", "hatchlamp", "flipswitch", "frostpane"}) ok = gauge_figures(dir, name) && ok;
  std::fputs(floor_rows.c_str(), stdout);
  std::printf("\n## Gauge routines against an empty stdcall call (for scale)\n\n");
  std::fputs(head_row_text().c_str(), stdout);
  std::fputs(empty_rows.c_str(), stdout);
  return ok ? 0 : 1;
}

}  // namespace perf
