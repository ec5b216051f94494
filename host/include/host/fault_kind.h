// The kinds of what the host faults a module for, so that a driver can
// tell one kind from another without reading the words.
#pragma once

namespace host {

enum class FaultKind {
  trap,              // called a slot of the operation table the host does not provide
  crash,             // a call into the module faulted (and what the host refuses after it)
  hang,              // a routine that hung before is not called again
  wild_routine,      // a routine pointer outside the module's code
  missing_routine,   // the header has no routine the host must call
  stack_arguments,   // a routine left its arguments on the stack, or took more
  saved_registers,   // a routine did not keep ebx, esi, edi and ebp
  forwarding,        // a routine passed its call on to other operations than a host expects
  version_800_op,    // a version-800 gauge called an element or mouse operation
  bad_argument,      // an operation was given a pointer or handle other than the one it takes
  call_order,        // an operation called before what it needs, or after its end
  variable_name,     // variable_init_by_name was given an unended or unprintable name
  own_variable,      // variable_refresh was given an icon's own state variable
  no_area_list,      // a version-800 header names no mouse-area list inside the image
  area_list_unended, // the mouse-area list has no end
  area_no_handler,   // a click area without a handler was clicked
  element_chain,     // the element chain breaks
  icon_images,       // an icon has more images than the host draws
  icon_state,        // an icon's state has no image
  bitmap_missing,    // an image the elements name is no bitmap of the module
  bitmap_unusable,   // a bitmap is damaged or not one the host draws
  beyond_canvas,     // an element lies beyond any canvas the host composes
  canvas_too_large,  // the canvas is larger than the frames the bench draws
  sound_missing,     // a sound the module looks up is none of its resources
  sound_unplayable,  // a sound resource is no WAV DirectSound plays
  sound_lookup,      // a sound looked up under another module's handle, or by an unprintable name
  slow_routine,      // a routine's calls past the time budget's failure mark (host/call_times.h)
  slow_routine_warning,  // and past its warning mark
  state_value,       // a state routine gave NaN, an infinity, a value below -1 or not a whole number
  sound_flood,       // a sound started at update after update with no input between
  held_after_kill,   // kill left sound objects of the module's unreleased
  host_word_written, // a routine changed a word the host owns
  sound_list_unended, // the sound library walked a sound list past its end
};
// The last kind, for a number read back from another process: new kinds
// go above it.
constexpr FaultKind LAST_FAULT_KIND = FaultKind::sound_list_unended;

// The exit code of a process whose module called a trapped slot outside
// any call of the host's, the words in Progress::cause: no fault can be
// kept then, so the process ends.
constexpr unsigned TRAP_OUTSIDE_CALL_EXIT = 3;

}  // namespace host
