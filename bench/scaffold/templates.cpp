// The text of the files `gaugebench new` writes.
#include "scaffold/templates.h"

namespace bench {
namespace {

// Both exports are DATA because they are variables, not functions, and their ordinals are fixed.
// Linkage is defined at the end of either records text, inside extern "C" so that its name is not
// mangled; a new name there needs the same change here.
const char* const DEF = R"(LIBRARY @NAME@.gau
EXPORTS
    Linkage @1 DATA
    ImportTable @2 DATA
)";

// Lists the two sources that gauge_templates names. The CMake file of a standalone project lists
// them again, so renaming one means changing both texts.
const char* const CMAKE_IN_TREE = R"(# Found by the project's gauges/ glob; add_gauge comes from cmake/gauge.cmake.
add_gauge(@NAME@ SOURCES records.cpp @NAME@.cpp)
)";

// Version 610 ---------------------------------------------------------------

const char* const HEADER_610 = R"(// @NAME@: one push-to-test lamp. It lights while host variable
// LAMP_VARIABLE is above 0, and for LAMP_TEST_UPDATES update calls after a
// click on it. Shared by the records and the routines.
#pragma once

#include "gauge_routines.h"

enum : uint32_t {
  LAMP_VARIABLE = 100,      // the host variable the lamp follows: choose yours
  LAMP_TEST_UPDATES = 10,
  BACKGROUND_IMAGE = 4096,  // bitmap resources of @NAME@.rc
  LAMP_IMAGE = 8192,
  GAUGE_WIDTH = 100,        // the background's size in pixels
  GAUGE_HEIGHT = 100,
};

extern int32_t lamp_test_count;

double __stdcall lamp_state(HOST_VARIABLE* state_variable);
int32_t __stdcall lamp_press(uint32_t, uint32_t);
)";

// The records form a tree by address: the header points to list, list to the background, and the
// background through plist1 to the lamp. Each of these arrays ends in nullptr, which has to stay
// last when elements are added. lamp is declared before its definition because plist1 needs its
// address earlier. One click area covers the whole gauge, so a click anywhere on it starts the
// lamp test.
const char* const RECORDS_610 = R"(// What the host reads to draw @NAME@ and route its clicks. Every record is
// constinit data, in the module as built; records.h says what each field
// means to the host, record_builders.h what the builders fill in.
#include "@NAME@.h"
#include "record_builders.h"

constinit char gauge_name[] = "@NAME@";

extern ICON_ELEMENT lamp;

constinit FAILURE_ENTRY fail[] = {
    failure(FAILURE_ID_STANDARD, FAILURE_RESPONSE_LAMP),
    failure_list_end(),
};

constinit ELEMENT_HEAD* plist1[] = {&lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

// The seven standard routines, which forward to the host and call the
// hooks in @NAME@.cpp.
constinit GAUGE_HEADER gauge_header = header_610(gauge_name, list, GAUGE_SIZE_STANDARD);

// The dark lamp in its frame, always drawn.
constinit STATIC_ELEMENT background = static_element(&gauge_header, STATIC_FIELDS{
    .image_id = BACKGROUND_IMAGE,
    .image_flags = IMAGE_FLAGS_BACKGROUND,
    .children = plist1,
});

// The lit face over it: shown while lamp_state returns 0.0, hidden at -1.0.
constinit ICON_ELEMENT lamp = icon_element(&gauge_header, ICON_FIELDS{
    .image_id = LAMP_IMAGE,
    .image_flags = IMAGE_FLAGS_LAMP,
    .var_id = LAMP_VARIABLE,
    .state_routine = lamp_state,
    .failures = fail,
});

constinit MOUSE_AREA mouse_rect[] = {
    area_marker(AREA_GROUP_START),
    click_area(0, 0, GAUGE_WIDTH, GAUGE_HEIGHT, lamp_press),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header);
}
)";

// A lamp test is a countdown shared by three routines: lamp_press sets it to 10, lamp_state shows
// the lit image while it is above 0, and gauge_own_update_after takes one off. As the lamp is
// evaluated before the count drops, ten updates after a click are lit and the eleventh is dark.
// The check before the decrement stops the count at 0. A second click starts again from 10 and
// does not add to what is left.
const char* const ROUTINES_610 = R"(#include "@NAME@.h"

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
)";

// The numbers repeat BACKGROUND_IMAGE and LAMP_IMAGE from the header text, and the preview's
// expect steps use 8192 again. Change an ID in all of them, or the records will point to a bitmap
// that is not in the module.
const char* const RC_610 = R"(4096 BITMAP "res/4096.bmp"
8192 BITMAP "res/8192.bmp"
)";

// Runs through each reason for the lamp to be lit. Variable 100 goes back to 0 before the click,
// so only the lamp test can light it after that. The click sets the count to 10 and one update
// leaves 9, still lit; the next ten updates bring it to 0, where it stays. State -1 is hidden and
// 0 is the lit image. The 100 here is LAMP_VARIABLE, so an author who picks another variable must
// change it here too.
const char* const PREVIEW_610 = R"(# @NAME@: dark, lit by its variable, lit by a lamp test.
set 100 0
frame dark (100 = 0)
expect state 8192 -1
set 100 1
frame lit by value (100 = 1)
expect state 8192 0
set 100 0
click 50 50
update
frame lit by lamp test
expect state 8192 0
update 10
frame dark again 10 updates later
expect state 8192 -1
)";

// Version 800 ---------------------------------------------------------------

const char* const HEADER_800 = R"(// @NAME@: one lamp of a version-800 gauge. The host sends services to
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
  LAMP_TEST_TICKS = 18,
  BACKGROUND_IMAGE = 4096,      // bitmap resources of @NAME@.rc
  LAMP_IMAGE = 8192,            // dark; 8193 lit
  GAUGE_WIDTH = 100,            // the background's size in pixels
  GAUGE_HEIGHT = 100,
};

void __stdcall gauge_event(GAUGE_HEADER* header, uint32_t service, uint32_t extra);
double __stdcall lamp_state(HOST_VARIABLE* state_variable);
int32_t __stdcall lamp_press(uint32_t, uint32_t);
)";

// The same tree as in the 610 records, but the header also takes mouse_rect and gauge_event, which
// is why mouse_rect is declared ahead of it. The lamp has two images with consecutive IDs, and the
// state picks one: 8192 + 0 is dark, 8192 + 1 is lit. The failure list holds nothing but its end
// marker. Linkage is given version 800 explicitly, which the 610 text does not do.
const char* const RECORDS_800 = R"(// What the host reads to draw @NAME@ and route its clicks. Every record is
// constinit data, in the module as built; records.h says what each field
// means to the host, record_builders.h what the builders fill in.
#include "@NAME@.h"
#include "record_builders.h"

constinit char gauge_name[] = "@NAME@";

extern STATIC_ELEMENT_800 background;
extern ICON_ELEMENT_800 lamp;
extern MOUSE_AREA mouse_rect[];

constinit FAILURE_ENTRY fail[] = {failure_list_end()};

constinit ELEMENT_HEAD* plist1[] = {&lamp.head, nullptr};
constinit ELEMENT_HEAD* list[] = {&background.head, nullptr};

// No per-operation routines: the host sends services to gauge_event and
// reads the mouse areas from the header.
constinit GAUGE_HEADER_800 gauge_header =
    header_800(gauge_name, list, GAUGE_SIZE_STANDARD, mouse_rect, gauge_event);

// The frame, always drawn.
constinit STATIC_ELEMENT_800 background = static_element_800(&gauge_header.common, STATIC_FIELDS{
    .image_id = BACKGROUND_IMAGE,
    .image_flags = IMAGE_FLAGS_800,
    .children = plist1,
    .failures = fail,
});

// The host refreshes the icon's state_variable (LAMP_VARIABLE) itself
// before each lamp_state call: 0.0 shows image 8192, 1.0 image 8193.
constinit ICON_ELEMENT_800 lamp = icon_element_800(&gauge_header.common, ICON_FIELDS{
    .image_id = LAMP_IMAGE,
    .image_flags = IMAGE_FLAGS_800,
    .image_count = 2,
    .var_id = LAMP_VARIABLE,
    .state_routine = lamp_state,
    .failures = fail,
});

constinit MOUSE_AREA mouse_rect[] = {
    area_marker(AREA_GROUP_START),
    click_area(0, 0, GAUGE_WIDTH, GAUGE_HEIGHT, lamp_press),
    area_marker(AREA_GROUP_END),
    area_marker(AREA_LIST_END),
};

extern "C" {
constinit MODULE_LINKAGE Linkage = gauge_linkage(&gauge_header.common, MODULE_VERSION_800);
}
)";

// The click stores an end time, SERVICE_EVALUATE compares the clock with it and leaves the answer
// in lamp_tested, and lamp_state only reads that answer. A click therefore shows from the next
// SERVICE_EVALUATE on, and lamp_state depends on that service having come first. A click at tick
// 100 stores 118; the comparison is strict, so tick 117 is lit and tick 118 is dark. Reset clears
// both values, which ends a running test at once.
const char* const ROUTINES_800 = R"(#include "@NAME@.h"

constinit HOST_VARIABLE ticks = {.var_id = TICK_VARIABLE};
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
)";

// Needs one bitmap more than version 610: 8193 is the second of the two images the lamp record
// announces with image_count, so its ID has to be LAMP_IMAGE + 1.
const char* const RC_800 = R"(4096 BITMAP "res/4096.bmp"
8192 BITMAP "res/8192.bmp"
8193 BITMAP "res/8193.bmp"
)";

// States mean something else than in the 610 preview: here 0 is the dark image and 1 the lit one.
// Time moves by tick steps, not by updates. The clock is set to 100 before the click so that the
// test ends at 118, and the steps at 117 and 118 check both sides of that limit; another
// LAMP_TEST_TICKS needs other numbers here.
const char* const PREVIEW_800 = R"(# @NAME@: dark, lit by its variable, lit by a lamp test.
set 100 0
frame dark (100 = 0)
expect state 8192 0
set 100 1
frame lit by value (100 = 1)
expect state 8192 1
set 100 0
tick 100
click 50 50
frame lit by lamp test
expect state 8192 1
tick 117
frame still lit 17 ticks later
expect state 8192 1
tick 118
frame dark again a second (18 ticks) after the click
expect state 8192 0
)";

}  // namespace

// Returns the files for one version, with @NAME@ still standing in both paths and texts for the
// caller to replace. Only 800 selects the newer set; any other number gets the 610 one without an
// error. The file names are the same for both versions. standalone_files also returns a
// CMakeLists.txt, so a project can keep only one of the two.
std::vector<TemplateFile> gauge_templates(int header_version) {
  bool v800 = header_version == 800;
  return {
      {"CMakeLists.txt", CMAKE_IN_TREE},
      {"@NAME@.def", DEF},
      {"@NAME@.rc", v800 ? RC_800 : RC_610},
      {"@NAME@.h", v800 ? HEADER_800 : HEADER_610},
      {"@NAME@.cpp", v800 ? ROUTINES_800 : ROUTINES_610},
      {"records.cpp", v800 ? RECORDS_800 : RECORDS_610},
      {"preview.scn", v800 ? PREVIEW_800 : PREVIEW_610},
  };
}

}  // namespace bench
