// records.h's layouts and modfile's 32-bit words for them agree, field
// for field: the bench reads from a file what the host reads in memory.
#include "modfile/records32.h"
#include "records.h"

// Compares two descriptions of the same records while compiling, and produces no code that runs.
// One set is the structures the host uses in memory, the other the words modfile reads from a
// file. A field passes when its offset and size agree; its type is not compared. A mismatch stops
// the build with the record and field in the message, such as "MOUSE_AREA.cursor".
#define SAME_FIELD(record, words, field) \
  static_assert(offsetof(record, field) == offsetof(modfile::words, field) && \
                sizeof(record::field) == sizeof(modfile::words::field), #record "." #field)
// Catches what the field checks cannot: a member or padding added at the end of one side moves no
// listed field but changes the total size.
#define SAME_SIZE(record, words) static_assert(sizeof(record) == sizeof(modfile::words), #record)

// Each record below follows one pattern, its size and then its fields. A field added to a record
// needs a line here too, as the size check alone would miss two fields that had changed places.
SAME_SIZE(MODULE_LINKAGE, Linkage32);
SAME_FIELD(MODULE_LINKAGE, Linkage32, module_id);
SAME_FIELD(MODULE_LINKAGE, Linkage32, module_init);
SAME_FIELD(MODULE_LINKAGE, Linkage32, module_deinit);
SAME_FIELD(MODULE_LINKAGE, Linkage32, zero_0c);
SAME_FIELD(MODULE_LINKAGE, Linkage32, zero_10);
SAME_FIELD(MODULE_LINKAGE, Linkage32, module_version);
SAME_FIELD(MODULE_LINKAGE, Linkage32, gauges);

SAME_SIZE(IMPORT_ENTRY, ImportEntry32);
SAME_FIELD(IMPORT_ENTRY, ImportEntry32, import_id);
SAME_FIELD(IMPORT_ENTRY, ImportEntry32, import_table);

// The routine fields are pointers in memory and words in the file, so they agree only where a
// pointer is as wide as the word.
SAME_SIZE(GAUGE_HEADER, Header32);
SAME_FIELD(GAUGE_HEADER, Header32, header_version);
SAME_FIELD(GAUGE_HEADER, Header32, name);
SAME_FIELD(GAUGE_HEADER, Header32, elements);
SAME_FIELD(GAUGE_HEADER, Header32, query_routine);
SAME_FIELD(GAUGE_HEADER, Header32, install_routine);
SAME_FIELD(GAUGE_HEADER, Header32, initialize_routine);
SAME_FIELD(GAUGE_HEADER, Header32, update_routine);
SAME_FIELD(GAUGE_HEADER, Header32, generate_routine);
SAME_FIELD(GAUGE_HEADER, Header32, draw_routine);
SAME_FIELD(GAUGE_HEADER, Header32, kill_routine);
SAME_FIELD(GAUGE_HEADER, Header32, zero_28);
SAME_FIELD(GAUGE_HEADER, Header32, gauge_size);
SAME_FIELD(GAUGE_HEADER, Header32, zero_30);
SAME_FIELD(GAUGE_HEADER, Header32, mouse_areas);
SAME_FIELD(GAUGE_HEADER, Header32, event_routine);

SAME_SIZE(GAUGE_HEADER_800, Header800_32);
// `common` is compared as one block, by offset and size; this line does not look at the fields
// inside it.
SAME_FIELD(GAUGE_HEADER_800, Header800_32, common);
SAME_FIELD(GAUGE_HEADER_800, Header800_32, zero_58);

SAME_SIZE(FAILURE_ENTRY, Failure32);
SAME_FIELD(FAILURE_ENTRY, Failure32, failure_id);
SAME_FIELD(FAILURE_ENTRY, Failure32, failure_response);
SAME_FIELD(FAILURE_ENTRY, Failure32, zero_08);

SAME_SIZE(ELEMENT_HEAD, ElementHead32);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, element_kind);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, image_id);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, position_x);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, position_y);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, zero_10);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, owner_header);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, zero_24);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, children);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, failures);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, image_flags);
SAME_FIELD(ELEMENT_HEAD, ElementHead32, zero_34);

// The host writes `var_data` and `value` straight into the module's record, so padding added
// before `value` on one side alone has to stop the build.
SAME_SIZE(HOST_VARIABLE, Variable32);
SAME_FIELD(HOST_VARIABLE, Variable32, var_id);
SAME_FIELD(HOST_VARIABLE, Variable32, var_data);
SAME_FIELD(HOST_VARIABLE, Variable32, host_08);
SAME_FIELD(HOST_VARIABLE, Variable32, value);
SAME_FIELD(HOST_VARIABLE, Variable32, host_14);

SAME_SIZE(STATIC_ELEMENT, Static32);
// `head` is also compared as a block, and its fields are checked under ELEMENT_HEAD.
SAME_FIELD(STATIC_ELEMENT, Static32, head);
SAME_FIELD(STATIC_ELEMENT, Static32, image_data);
SAME_FIELD(STATIC_ELEMENT, Static32, zero_40);

SAME_SIZE(ICON_ELEMENT, Icon32);
SAME_FIELD(ICON_ELEMENT, Icon32, head);
SAME_FIELD(ICON_ELEMENT, Icon32, state_variable);
SAME_FIELD(ICON_ELEMENT, Icon32, state_routine);
SAME_FIELD(ICON_ELEMENT, Icon32, zero_5c);
SAME_FIELD(ICON_ELEMENT, Icon32, image_count);
SAME_FIELD(ICON_ELEMENT, Icon32, zero_74);

SAME_SIZE(STATIC_ELEMENT_800, Static800_32);
SAME_FIELD(STATIC_ELEMENT_800, Static800_32, head);
SAME_FIELD(STATIC_ELEMENT_800, Static800_32, zero_3c);

// Checked against its own words, not those of ICON_ELEMENT: it has fields such as `image_mode`
// that the other lacks.
SAME_SIZE(ICON_ELEMENT_800, Icon800_32);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, head);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, state_variable);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, zero_58);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, image_mode);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, zero_60);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, image_count);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, zero_74);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, state_routine);
SAME_FIELD(ICON_ELEMENT_800, Icon800_32, zero_88);

// Areas are laid out as a list, so a wrong size here would misplace every entry after the first.
SAME_SIZE(MOUSE_AREA, MouseArea32);
SAME_FIELD(MOUSE_AREA, MouseArea32, area_kind);
SAME_FIELD(MOUSE_AREA, MouseArea32, box_x);
SAME_FIELD(MOUSE_AREA, MouseArea32, box_y);
SAME_FIELD(MOUSE_AREA, MouseArea32, box_width);
SAME_FIELD(MOUSE_AREA, MouseArea32, box_height);
SAME_FIELD(MOUSE_AREA, MouseArea32, cursor);
SAME_FIELD(MOUSE_AREA, MouseArea32, zero_18);
SAME_FIELD(MOUSE_AREA, MouseArea32, event_mask);
SAME_FIELD(MOUSE_AREA, MouseArea32, zero_20);
SAME_FIELD(MOUSE_AREA, MouseArea32, handler);
SAME_FIELD(MOUSE_AREA, MouseArea32, zero_28);
