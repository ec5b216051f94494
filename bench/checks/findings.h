// The catalogue of findings: every kind of thing a check can find in a
// module, by a stable ID (GB001 to GB199) and a short name. The numbers
// are here; names, summaries and what each means are the table in
// findings.cpp, the one place the docs are made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/fault_kind.h"

namespace bench {

// A kind of finding, its value the number of its ID, grouped by the check
// that finds it in the table's order, with room after each group. A number
// once given is never given to another kind.
enum class FindingId : uint8_t {
  // Not a finding of the module: a check not run, the bench's own failure.
  none = 0,
  // The module as a whole.
  not_a_module = 1,
  no_records = 2,
  load_failed = 3,
  // exports
  export_missing = 10,
  export_not_writable = 11,
  non_system_import = 12,
  // linkage
  module_id = 15,
  module_routine = 16,
  linkage_zero_words = 17,
  one_gauge = 18,
  version_mismatch = 19,
  import_table = 20,
  records_rewritten = 21,
  // header
  name_unended = 25,
  name_control_byte = 26,
  header_zero_words = 27,
  version_fields = 28,
  name_not_ascii = 29,
  // pointers
  pointer_outside_image = 30,
  pointer_not_code = 31,
  // elements
  element_list = 35,
  root_not_static = 36,
  element_owner = 37,
  element_zero_words = 38,
  host_written_field = 39,
  icon_no_images = 40,
  failure_list = 41,
  element_chain = 42,
  image_flags_version = 43,
  // mouse-areas
  area_list_missing = 45,
  area_shape = 46,
  area_fields = 47,
  area_handler = 48,
  area_event_mask = 49,
  area_empty_box = 50,
  area_outside = 51,
  area_unreachable = 52,
  // bitmaps
  bitmap_missing = 53,
  bitmap_unusable = 54,
  icon_too_many_images = 55,
  image_number = 56,
  image_sizes_differ = 57,
  // placement
  element_outside_frame = 58,
  beyond_canvas = 59,
  canvas_too_large = 60,
  // routines
  routine_missing = 62,
  // lifecycle
  areas_not_registered = 65,
  click_no_handler = 66,
  generate_value = 67,
  areas_left_registered = 68,
  trap = 69,
  forwarding = 70,
  version_800_op = 71,
  bad_argument = 72,
  call_order = 73,
  variable_name = 74,
  own_variable = 75,
  stack_arguments = 76,
  saved_registers = 77,
  icon_state = 78,
  // The sounds a module looks up as it runs (lifecycle, random).
  sound_missing = 79,
  sound_unplayable = 82,
  sound_lookup = 83,
  // allocation
  allocation = 80,
  allocation_unwatched = 81,
  // What ends or breaks the module's process, in any check that loads it.
  crash = 84,
  hang = 85,
  process_ended = 86,
  channel_broken = 87,
  malformed_report = 88,
  sandbox_full = 89,
  // compat
  os_version = 90,
  tls_callback = 91,
  tls_directory = 92,
  import_by_ordinal = 93,
  import_not_in_era = 94,
  unknown_dll = 95,
  static_dsound = 96,
  instructions = 97,
  // What ends the module's process, in any check that loads it (cont.).
  memory_limit = 98,
  process_limit = 99,
  // How the module's routines take the host's time (lifecycle, allocation, random).
  slow_routine = 100,
  // What a host hears, draws and keeps as it drives the module (lifecycle, random).
  sound_flood = 101,
  held_after_kill = 102,
  state_value = 103,
  host_word_written = 104,
  thread_started = 105,  // lifecycle
  sound_list_unended = 106,
};

// One row of the catalogue.
struct FindingKind {
  FindingId id;
  const char* name;     // kebab-case, unique
  const char* check;    // the check that finds it, or which checks do
  const char* summary;  // one line
  const char* help;     // what it means and how to fix it
};

// Every kind, in the order of their IDs.
const std::vector<FindingKind>& all_findings();
// The kind's row; null for none or a number with no row.
const FindingKind* finding_kind(FindingId f);
// "GB012"; "" for none.
std::string finding_id(FindingId f);
// The kind whose ID is `id` ("GB012"), or null.
const FindingKind* find_finding(const std::string& id);
// The kind of a fault the host met.
FindingId finding_of(host::FaultKind kind);
// The same for a kind as a number the child sent, none for a number that
// is no kind.
FindingId finding_of_number(int64_t kind);

// Where each ID has its paragraph, as "docs/authoring.md#GB012" says it.
constexpr char FINDINGS_DOC[] = "docs/authoring.md";

}  // namespace bench
