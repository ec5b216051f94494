// The table of the kinds of finding: ID, name, check, summary and what
// each means and how to fix it, from which check --list-findings,
// check --explain and docs/authoring.md are made.
#include "checks/findings.h"

#include <cstdio>

namespace bench {

using F = FindingId;

// The two lookups by ID rest on this table: finding_kind matches a row by its FindingId,
// find_finding by the text finding_id makes of it. Both ignore a row's position, so a new row may
// stand anywhere, but a FindingId needs exactly one. With no row, finding_kind answers null for
// it; with two, the later one is never reached. FindingId::none has no row, so both lookups treat
// it as unknown.
const std::vector<FindingKind>& all_findings() {
  // Built once, at the first call, and const from then on, so a row keeps its address until the
  // program's statics are destroyed. The long texts are neighbouring string literals that the
  // compiler joins with nothing between them: each broken line must carry its own space at the
  // end, and a comma lost between two fields would run them into one. The texts are fixed words
  // and follow no constant: the hang row's 60 s repeats DEFAULT_TIMEOUT_SECONDS of checks/check.h,
  // and the compat rows repeat build flags that compat.cpp also prints, so change such pairs
  // together.
  static const std::vector<FindingKind> table = {
      {F::not_a_module, "not-a-module", "every check of the file",
       "the file is no 32-bit Windows DLL a host can load",
       "A host loads a gauge as a 32-bit (PE32, i386) Windows DLL. The file could not be read as one: it is "
       "truncated, built for another machine, or its sections do not lay out. Build it with the i686 cross "
       "compiler as a DLL (`-shared`), and check the path."},
      {F::no_records, "no-records", "every check of the file",
       "a host finds no gauge records in the module",
       "A host finds the gauge through the Linkage and ImportTable exports, Linkage's gauges[0] and that "
       "header's element list. One of them is missing or points outside the module image, so no check of the "
       "records can read it; the first check that met it says why, and the others point there."},
      {F::load_failed, "load-failed", "every check that loads",
       "the module did not load in the host",
       "Windows did not load the module, or the host refused it at load: a DLL it imports is missing, its "
       "DllMain failed or crashed, or its exports lie outside its image. The words say which. A module that "
       "imports only system DLLs and does nothing in DllMain loads."},
      {F::export_missing, "export-missing", "exports",
       "Linkage or ImportTable is not exported",
       "A host looks up two data exports by name: Linkage, the module's records, and ImportTable, where it "
       "writes its operation table. Export both from the module's .def file (`Linkage @1 DATA`, "
       "`ImportTable @2 DATA`)."},
      {F::export_not_writable, "export-not-writable", "exports",
       "Linkage or ImportTable does not lie in writable data",
       "The host writes into ImportTable and into the records Linkage leads to, so both must be in a "
       "writable data section, not in code or read-only data. Do not declare them const."},
      {F::non_system_import, "non-system-import", "exports",
       "the module imports a DLL a user's machine may not have",
       "A gauge may import only the system DLLs every user's machine has. A runtime DLL (libstdc++, libgcc, "
       "libwinpthread) or a DLL of your own is not there: link with `-static`."},
      {F::module_id, "module-id", "linkage",
       "Linkage's module_id is not 0x13",
       "The host takes only modules whose Linkage starts with module_id 0x13. Use the framework's Linkage "
       "record as it is."},
      {F::module_routine, "module-routine", "linkage",
       "module_init or module_deinit is not a routine of the module",
       "The host calls Linkage's module_init after load and module_deinit before unload; both must point "
       "into the module's code. Use the framework's standard routines."},
      {F::linkage_zero_words, "linkage-zero-words", "linkage",
       "Linkage's words at 0x0c and 0x10 are not zero",
       "Those words are the host's; the module leaves them zero."},
      {F::one_gauge, "one-gauge", "linkage",
       "gauges[1] is not null",
       "A module holds one gauge: gauges[0] is its header and gauges[1] the null that ends the list."},
      {F::version_mismatch, "version-mismatch", "linkage",
       "module_version disagrees with the header version",
       "Linkage's module_version tells the host which header version to expect: 0x610 for a version-610 "
       "header, 0x800 for a version-800 one. Make the two agree."},
      {F::import_table, "import-table", "linkage",
       "ImportTable is not the one entry and its end",
       "ImportTable[0] has import_id 0x0F and a null table word, which the host writes at load; "
       "ImportTable[1] is all zero. Use the framework's ImportTable as it is."},
      {F::records_rewritten, "records-rewritten", "linkage",
       "the module rewrote its records as it loaded",
       "The host reads the records as they are once the module is loaded, so the checks of the file speak "
       "for them only when loading leaves them as the file has them. Keep every record constant-initialized "
       "(constinit) and write none of them in DllMain or a constructor."},
      {F::name_unended, "name-unended", "header",
       "the gauge's name is empty or has no NUL of its own",
       "The host shows the header's name up to its NUL, reading at most 256 bytes. A name that fills its "
       "array (char name[8] = \"OIL LAMP\") has no NUL, and the host shows what follows it too: the bench "
       "sees the name run into another object the module uses. Give the array room for the NUL, or point "
       "at a string literal."},
      {F::name_control_byte, "name-control-byte", "header",
       "the gauge's name holds a control byte",
       "The host shows the name as it is, and a control byte (a tab, a line end, ...) shows as garbage. "
       "Keep the name to printable text; the finding shows the byte as \\xNN."},
      {F::header_zero_words, "header-zero-words", "header",
       "a gauge header word that must be zero is not",
       "The header has words that are the host's (0x28, 0x30..0x4f, and a version-800 header's "
       "0x58..0xc3); the module leaves them zero. Use the framework's header record."},
      {F::version_fields, "version-fields", "header",
       "a header field its version does not have is set",
       "A version-610 header has the seven routines and no mouse_areas or event_routine; a version-800 "
       "header has an event_routine and a mouse_areas list inside the image, and its seven routines are "
       "null. Set the fields of the header's version only."},
      {F::name_not_ascii, "name-not-ascii", "header",
       "the gauge's name is not plain ASCII",
       "A host of the era shows the name's bytes in the system's code page (Windows-1252 in the West), not "
       "as UTF-8: a dash saved as UTF-8 shows as three letters. The finding shows what such a host draws. "
       "Keep the name to ASCII."},
      {F::pointer_outside_image, "pointer-outside-image", "pointers",
       "a pointer of the records lies outside the module image",
       "The host follows every pointer of the records (the name, the element list, owner headers, failure "
       "lists, mouse areas); one that leads outside the module image crashes it. Point only at the module's "
       "own records."},
      {F::pointer_not_code, "pointer-not-code", "pointers",
       "a routine pointer does not point into the module's code",
       "The host calls every routine pointer of the records; one that does not lead into an executable "
       "section of the module crashes it, so the host calls none such. Point routines only at functions of "
       "the module."},
      {F::element_list, "element-list", "elements",
       "the element list lies outside the image or has no null after the root",
       "The header's elements field points to a list of the root element, then (version 610) a null. Use "
       "the framework's element list."},
      {F::root_not_static, "root-not-static", "elements",
       "the root element is not a static element",
       "The host draws the root element first, as the gauge's background; it must be a static element "
       "with the background bitmap."},
      {F::element_owner, "element-owner", "elements",
       "an element's owner_header is not the gauge header",
       "Every element names the header it belongs to, and the host goes back to the gauge through it. Set "
       "owner_header to the gauge's header."},
      {F::element_zero_words, "element-zero-words", "elements",
       "an element word that must be zero is not",
       "Element records have words that are the host's or unused; the module leaves them zero. Use the "
       "framework's element records."},
      {F::host_written_field, "host-written-field", "elements",
       "a field the host writes is not null in the module's data",
       "The host writes an icon's state_variable cells (var_data and the words at 0x08, 0x14 and 0x18) and "
       "the root's image_data; the module's data leaves them null, or the host's first read sees the "
       "module's value."},
      {F::icon_no_images, "icon-no-images", "elements",
       "an icon has image_count 0",
       "An icon shows image_id + state for a state below image_count; with no images it shows nothing. "
       "Give the number of its bitmaps."},
      {F::failure_list, "failure-list", "elements",
       "a failure list has no end entry or a non-zero word",
       "An element's failures list ends with a FAILURE_LIST_END entry within 16 entries inside the image, "
       "and each entry's word at 0x08 is zero."},
      {F::element_chain, "element-chain", "elements",
       "the element chain breaks",
       "The host walks the elements from the root through each one's child list, which ends with a null. "
       "An entry that is no element, a loop or a list without its end stops the walk (and a host that "
       "walks on crashes). The words say where."},
      {F::image_flags_version, "image-flags-version", "elements",
       "an element carries the other version's image flags",
       "The host reads image_flags by the gauge's version: every element of a version-800 gauge carries bit "
       "0x80 (IMAGE_FLAGS_800, 0x83), and no element of a version-610 gauge does. Give the element the value "
       "its version's gauges carry (the guide's table of image_flags)."},
      {F::area_list_missing, "area-list-missing", "mouse-areas",
       "no mouse-area list was handed to the host",
       "A version-610 gauge hands its list over with mouse_areas_install when installed; a version-800 "
       "gauge's header names it. A gauge with no clickable area still hands over a list of GROUP_START, "
       "GROUP_END and LIST_END."},
      {F::area_shape, "area-shape", "mouse-areas",
       "the mouse-area list is not GROUP_START, CLICK..., GROUP_END, LIST_END",
       "The host walks the list in that one shape, and stops at the first kind out of place or when no "
       "LIST_END comes. Put every AREA_CLICK between GROUP_START and GROUP_END."},
      {F::area_fields, "area-fields", "mouse-areas",
       "a mouse area's zero words, or a marker's handler, mask or box, are set",
       "The words at 0x18, 0x20 and 0x28 of every area are zero, and only AREA_CLICK entries have a "
       "handler, an event_mask and a box; the markers leave them zero."},
      {F::area_handler, "area-handler", "mouse-areas",
       "a click area's handler is not a routine of the module",
       "The host calls the handler of the click area a click lands in; it must be a function of the "
       "module."},
      {F::area_event_mask, "area-event-mask", "mouse-areas",
       "a click area's event_mask is zero",
       "The host sends a handler only the events its mask names; with none, the area never reacts. Set "
       "the mouse events it handles."},
      {F::area_empty_box, "area-empty-box", "mouse-areas",
       "a click area's box is empty",
       "A box of width or height 0 or less takes no click. Give the area its size."},
      {F::area_outside, "area-outside", "mouse-areas",
       "a click area reaches outside the gauge's drawn area",
       "The host shows nothing of the gauge outside its drawn area (the background, or for version 800 the "
       "canvas that holds every element), so a click there is never seen. Keep the box inside it."},
      {F::area_unreachable, "area-unreachable", "mouse-areas",
       "an earlier click area hides a later one",
       "The host gives a click to the first area in the list whose box holds the point and whose event_mask "
       "takes the event, so a later area that earlier ones cover never gets that event. Wholly hidden, its "
       "handler never runs: put it before the areas that cover it, or keep the boxes apart."},
      {F::bitmap_missing, "bitmap-missing", "bitmaps",
       "an image the elements name is no bitmap of the module",
       "Every element shows the bitmap resource numbered image_id, an icon also image_id + 1 up to "
       "image_count - 1. Add the bitmap to the module's .rc file, or fix the number."},
      {F::bitmap_unusable, "bitmap-unusable", "bitmaps",
       "a bitmap is damaged or not an 8-bit uncompressed one",
       "The host draws 8-bit, palette, uncompressed bitmaps whose data lies inside the module. Save it so "
       "(BI_RGB, 8 bits a pixel)."},
      {F::icon_too_many_images, "icon-too-many-images", "bitmaps",
       "an icon's image_count is more than the host draws",
       "The host draws a bounded number of images an icon; give image_count the number of the icon's "
       "bitmaps."},
      {F::image_number, "image-number", "bitmaps",
       "an image number is past 65535",
       "Resource numbers end at 65535, so image_id + state must stay below it."},
      {F::image_sizes_differ, "image-sizes-differ", "bitmaps",
       "the images of one icon differ in size",
       "The host draws whichever image the state chooses at the icon's place, so a larger image covers what "
       "lies beside it (a dim image over the next cell) and a smaller one leaves part of the frame as it was. "
       "Make every image of an icon one size."},
      {F::element_outside_frame, "element-outside-frame", "placement",
       "an element reaches outside the gauge's frame",
       "The host clips what lies outside the gauge's frame (the background's bitmap, or for version 800 "
       "the canvas that holds every element). Only the element's non-black pixels count. Move it inside."},
      {F::beyond_canvas, "beyond-canvas", "placement",
       "an element lies beyond any canvas the host composes",
       "The element's position is so far out that no canvas holds it. Give it a position near the "
       "background."},
      {F::canvas_too_large, "canvas-too-large", "placement",
       "the gauge's canvas is larger than the frames the bench draws",
       "The canvas that holds the background and every element is wider or higher than the bench draws "
       "(4096 pixels); it draws no frame of it. Keep the elements near the background."},
      {F::routine_missing, "routine-missing", "routines",
       "a routine the header version calls for is not in the module's code",
       "A version-610 header has all seven routines (query, install, initialize, update, generate, draw, "
       "kill), a version-800 header its event_routine, and an icon's state_routine is null or a function "
       "of the module. Use the framework's standard routines where the gauge needs nothing of its own."},
      {F::areas_not_registered, "areas-not-registered", "lifecycle",
       "install did not register the mouse areas",
       "A version-610 install routine calls elements_install, mouse_areas_install and mouse_areas_register; "
       "without the last the host sends no click. Use the framework's install routine."},
      {F::click_no_handler, "click-no-handler", "lifecycle",
       "a click inside a click area reached no handler",
       "The host sends a click in an area's box to its handler; this one reached none, so the area does "
       "nothing for a user."},
      {F::generate_value, "generate-value", "lifecycle",
       "generate did not pass its value on unchanged",
       "The generate routine passes the host's value on to elements_generate as it came."},
      {F::areas_left_registered, "areas-left-registered", "lifecycle",
       "kill left the mouse areas registered",
       "The kill routine calls mouse_areas_unregister before elements_kill; a host would otherwise send "
       "clicks to a gauge that is gone."},
      {F::trap, "trap", "lifecycle, random",
       "the module called an operation slot the host does not provide",
       "Only the slots of the operation table a gauge uses are there; any other traps. The words name the "
       "slot and its offset, and the routine that called it. Call only the operations the framework's "
       "headers declare."},
      {F::forwarding, "forwarding", "lifecycle, random",
       "a routine passed its call on otherwise than a host expects",
       "Each version-610 routine passes its call on to its element operation (install to elements_install, "
       "mouse_areas_install and mouse_areas_register; kill to mouse_areas_unregister and elements_kill; the "
       "others to their own), and a click handler to none. Use the framework's standard routines."},
      {F::version_800_op, "version-800-op", "lifecycle, random",
       "a version-800 gauge called an element or mouse operation",
       "The host reads a version-800 gauge's elements and mouse areas from its header; such a gauge uses "
       "only the variable operations."},
      {F::bad_argument, "bad-argument", "lifecycle, random",
       "an operation was given another pointer or handle than the one it takes",
       "Element operations take the root element, elements_install the module's handle, "
       "mouse_areas_install the gauge header and image_data + 4, and the variable operations records "
       "inside the module. The words say what was given."},
      {F::call_order, "call-order", "lifecycle, random",
       "an operation was called before what it needs, or after its end",
       "mouse_areas_register comes after mouse_areas_install, mouse_areas_unregister before elements_kill, "
       "and elements_kill after the areas are unregistered."},
      {F::variable_name, "variable-name", "lifecycle, random",
       "variable_init_by_name was given an unended or unprintable name",
       "The host looks a named variable up by the name as it reads it, so an unended name or one with a "
       "control byte names some other variable. Give a NUL-terminated printable name."},
      {F::own_variable, "own-variable", "lifecycle, random",
       "variable_refresh was given an icon's own state variable",
       "The host keeps every icon's embedded state_variable current itself before it calls the state "
       "routine; a gauge must not pass it to an operation. Refresh a variable record of the gauge's own."},
      {F::stack_arguments, "stack-arguments", "lifecycle, random",
       "a routine left its arguments on the stack, or took more",
       "Every routine the host calls is __stdcall and removes exactly its own arguments. Declare it "
       "__stdcall with the parameters the record's type gives."},
      {F::saved_registers, "saved-registers", "lifecycle, random",
       "a routine did not restore ebx, esi, edi or ebp",
       "A __stdcall routine keeps the callee-saved registers; one that does not breaks the host's code "
       "around the call. Hand-written assembly must save and restore them."},
      {F::icon_state, "icon-state", "lifecycle, random",
       "an icon's state has no image",
       "The host draws image_id + state for a state from 0 to image_count - 1, and nothing for -1 (hidden). "
       "The state routine or the variable gave a state past the images: clamp it, or add the bitmaps."},
      {F::sound_missing, "sound-missing", "lifecycle, random",
       "a sound the module looks up is none of its resources",
       "While a module holds a sound device, every RCDATA resource it looks up is a sound it means to play, "
       "and a host plays nothing for one it lacks. The words give the nearest name it carries: give the sound "
       "record and the resource (NAME RCDATA \"file.wav\" in the .rc) one name."},
      {F::allocation, "allocation", "allocation",
       "the gauge allocated from the heap in update, a state routine, a handler or draw",
       "The host calls those many times a second, and a heap allocation there costs time and can fail. "
       "Allocate in install and free in kill; the words name the routine and the allocator."},
      {F::allocation_unwatched, "allocation-unwatched", "allocation",
       "the module's import table cannot be read to watch its allocations",
       "The allocation check watches the allocators the module imports; its import table could not be "
       "read, so the module's imports are damaged."},
      {F::sound_unplayable, "sound-unplayable", "lifecycle, random",
       "a sound resource is no WAV DirectSound plays",
       "The sound library hands the resource's fmt chunk to DirectSound as it is, which takes only PCM of 1 or "
       "2 channels, 8 or 16 bits, 100 to 100000 Hz, with a block align and byte rate that agree and a whole "
       "number of frames. Convert the file to such a WAV (an MP3 or Ogg file is no WAV, whatever its name)."},
      {F::sound_lookup, "sound-lookup", "lifecycle, random",
       "a sound looked up under another module's handle, or by an unprintable name",
       "A module finds its own resources only under the handle its install routine is given, and a resource's "
       "name is printable text. Pass that handle to sound_init and name the sound in plain letters. A version-800 "
       "gauge's event routine is given no handle: it passes this_module() (the framework's module.h), the address its "
       "image is loaded at, which is its handle."},
      {F::crash, "crash", "every check that loads",
       "the module crashed",
       "A call into the module faulted (an access violation, a stack overflow, a division by zero, ...). "
       "The words name the fault, the address and the routine; check --seed replays a random run."},
      {F::hang, "hang", "every check that loads",
       "a call into the module did not return in time",
       "A routine ran past --timeout (60 s) without returning. The host calls routines on its one thread; "
       "a gauge must return promptly. A routine that hung once is not called again in later checks."},
      {F::process_ended, "process-ended", "every check that loads",
       "the module ended the host's process",
       "The module called ExitProcess or TerminateProcess (or the process was ended by a signal); a host "
       "ends with it. A gauge never ends the process."},
      {F::channel_broken, "channel-broken", "every check that loads",
       "the module closed or broke the bench's channel",
       "The module closed or wrote over the handles the bench talks to its process through, or wrote to "
       "its standard output. A gauge leaves handles it did not open alone."},
      {F::malformed_report, "malformed-report", "every check that loads",
       "the report from the module's process was malformed",
       "What came from the module's process is not what the bench sends; the module wrote into the bench's "
       "channel or memory. A gauge leaves the host's process alone."},
      {F::sandbox_full, "sandbox-full", "every check that loads",
       "the module filled the disk of its sandbox",
       "The module wrote as many bytes or files into its sandbox as the kernel lets it (512 MiB and 32768 "
       "files unless --box-disk says otherwise); the bench ended it. A gauge writes no files of any size."},
      {F::os_version, "os-version", "compat",
       "the PE header asks for a Windows version above 4.0",
       "Windows 95 and NT 4 load no module whose OS or subsystem version is above 4.0. Link with "
       "`--major-os-version 4 --minor-os-version 0 --subsystem windows:4.0`."},
      {F::tls_callback, "tls-callback", "compat",
       "the module has TLS callbacks",
       "Windows before Vista runs no TLS callback of a DLL loaded at run time. Drop thread_local and "
       "__declspec(thread), and any TLS callback."},
      {F::tls_directory, "tls-directory", "compat",
       "the module has a TLS directory (a warning)",
       "Thread-local data of a DLL that a host loads at run time does not work before Windows Vista."},
      {F::import_by_ordinal, "import-by-ordinal", "compat",
       "the module imports a system function by ordinal",
       "Ordinals differ between Windows versions. Import by name."},
      {F::import_not_in_era, "import-not-in-era", "compat",
       "the module imports a function Windows 95 or NT 4 lacks",
       "The function is not among those that both Windows 95 and NT 4 export, so the module does not load "
       "there. Use an older function, or load it with GetProcAddress and do without it."},
      {F::unknown_dll, "unknown-dll", "compat",
       "the module imports from a DLL outside the bench's table of the era's system DLLs",
       "The bench knows what Windows 95 and NT 4 both have of kernel32, user32, gdi32, advapi32 and dsound; "
       "a DLL outside those may not exist there. Link it statically."},
      {F::static_dsound, "static-dsound", "compat",
       "the module imports dsound.dll statically (a warning)",
       "On a system without DirectX such a module does not load at all. Load dsound.dll with LoadLibraryA "
       "and GetProcAddress to run there without sound."},
      {F::instructions, "instructions", "compat",
       "the code has instructions beyond the Pentium's",
       "Machines of the host's era are Pentiums (i586 with x87); CMOV, FCOMI, MMX, SSE and the rest fault "
       "there. Build with `-march=pentium -mfpmath=387 -mno-mmx -mno-sse`."},
      {F::memory_limit, "memory-limit", "every check that loads",
       "the module's process used all the memory its sandbox may have",
       "The module, or processes it started, took the memory the bench gives its sandbox (1024 MiB unless "
       "--box-memory says otherwise), and the kernel ended it there. A gauge allocates nothing that grows: "
       "look for memory taken at every update or click and never given back."},
      {F::process_limit, "process-limit", "every check that loads",
       "the module started more processes or threads than its sandbox may have",
       "The module started processes or threads until the kernel refused more (512 in the sandbox unless "
       "--box-processes says otherwise); the bench ended it. A gauge starts no process and no thread."},
      {F::slow_routine, "slow-routine", "lifecycle, allocation, random",
       "a routine's calls take more of the host's time than its budget",
       "A host of the era draws its panel about 18 times a second, some 55 ms a frame for the scene and every "
       "gauge, and calls each gauge's routines within that frame. The bench times every call and takes each "
       "routine's 95th percentile once it has had 5 calls: past 2 ms it warns (a panel of twenty such gauges "
       "has no frame left), past 20 ms it fails (one gauge alone makes the frame late). A correct gauge's "
       "routines take microseconds. Do no waiting, file or sound loading, or long loops in update, draw, a state "
       "routine or a handler: load in install, and spread long work over updates. Past the failure budget the "
       "random walk stops early and says where."},
      {F::sound_flood, "sound-flood", "lifecycle, random",
       "a sound was started at update after update with no input between",
       "A host updates its gauges about 18 times a second, the frame rate of the era's simulators. A gauge that "
       "starts a sound at each of 18 updates in a row, with no variable set, click or install between them, starts "
       "it 18 times a second for as long as the condition lasts: a flood a user hears as a buzz, and each start "
       "cuts the last one off. Start a sound when what it tells begins (keep the last state and compare), or play "
       "it looping once and stop it when the condition ends. The words name the sound and the rate."},
      {F::held_after_kill, "held-after-kill", "lifecycle, random",
       "kill left sound objects of the module's unreleased",
       "A host kills a gauge each time its panel closes and installs it again when it opens, so what install makes "
       "kill must give back. The module still held sound devices or buffers it made once its kill routine (version "
       "800: the release service) returned, and each reopening of the panel leaks another set. Call sound_release "
       "(or Release every buffer, then the device) in kill."},
      {F::state_value, "state-value", "lifecycle, random",
       "a state routine gave NaN, an infinity, a value below -1 or not a whole number",
       "The host draws image_id + state for a whole state from 0 up and nothing for -1; it draws no other value as "
       "the gauge meant it. NaN, an infinity or a value below -1 is drawn hidden without a word, and a fraction as "
       "its whole part. A state routine that computes its state from a variable meets NaN and infinities there: "
       "test for them, round or clamp, and return -1 or a whole image number."},
      {F::host_word_written, "host-word-written", "lifecycle, random",
       "a routine changed a word the host owns",
       "The host writes the operation table's address into ImportTable[0] at load, and the root element's "
       "image_data at elements_install, and owns the operation table itself; the module reads them and never "
       "writes them. A host that finds one changed calls through garbage at the next operation, far from the "
       "routine that changed it. The words name the word (or the table's slot), what it was and became, and the "
       "routine; the bench writes a word back and goes on, and stops a write to the table, which it keeps "
       "read-only, at the write. Look for a write through a stray pointer, or a record that overlaps the host's "
       "words."},
      {F::thread_started, "thread-started", "lifecycle",
       "the module started a thread",
       "A host calls a gauge on its one thread and knows nothing of threads the gauge starts: one that runs on "
       "while the host calls the gauge, or after kill and unload, races it and crashes the host at any moment. "
       "The words name the routine that started it and how. The bench lets such a thread run only while that "
       "routine still waits for it 50 ms after the thread is up; once the routine has returned the thread never "
       "runs, so that every check of the module says the same on every run. A thread DllMain starts runs before "
       "any check can hold it back, and the words give its start in the module. Do the work in update instead."},
      {F::sound_list_unended, "sound-list-unended", "lifecycle, random",
       "the sound library walked a sound list past its end",
       "sound_init and sound_release walk the list they are given up to its null, and write each record's buffer "
       "set. A list without the null (SOUND_RECORD* list[] = {&chime}) leads them into whatever the linker put after "
       "it, a name or a number, which they look up as a sound and then write into: a crash in install, far from "
       "the list. The words give the list's address and what its entry past the end holds. End every sound list "
       "with nullptr."},
  };
  // Hands out the table itself, not a copy. The pointers that finding_kind and find_finding return
  // point into it; were the vector returned by value, they would point into a temporary that dies
  // as the loop ends.
  return table;
}

// Goes from a finding to its row, for a caller that wants its name or its explanation. The pointer
// is borrowed from the static table: the caller must not free it, and may keep it while the
// program runs. Test it for null before use, since FindingId::none, which a Found holds until it
// is given another ID, has no row.
const FindingKind* finding_kind(FindingId f) {
  // Walks the rows from the top and stops at the first match. The loop variable has to stay a
  // reference: with a copy, &k would be the address of a local that is gone once the function
  // returns.
  for (const FindingKind& k : all_findings())
    if (k.id == f) return &k;
  // Reached for FindingId::none, and for an enumerator that was added without a row in the table.
  return nullptr;
}

// Turns a fault's number into a finding. The number counts in host::FaultKind, not in FindingId:
// the two enums are separate, and two fault kinds may share one finding, so a number must never be
// cast straight to a FindingId. The wide signed parameter lets a negative or far too large number
// arrive as it is and be turned away before it is narrowed to the enum.
FindingId finding_of_number(int64_t kind) {
  // Both ends are checked before the cast: -1 and LAST_FAULT_KIND + 1 give none, while 0 and
  // LAST_FAULT_KIND itself go on. LAST_FAULT_KIND must therefore stay the highest kind; one
  // numbered above it would come back as none even with a case of its own in finding_of. A caller
  // sees none as an empty text from finding_id and as null from finding_kind.
  if (kind < 0 || kind > int64_t(host::LAST_FAULT_KIND)) return FindingId::none;
  // In range does not mean known: a number between the ends that matches no case in finding_of
  // comes back as crash, not as none. None is kept for numbers outside the range.
  return finding_of(host::FaultKind(kind));
}

// Makes the ID a user sees from the enumerator's numeric value: 7 becomes "GB007" and 123 becomes
// "GB123". Giving a FindingId another number thus changes its visible ID, and an ID someone noted
// earlier would then lead to another finding or to nothing. find_finding compares against this
// same text, so a change of the format changes what it accepts too.
std::string finding_id(FindingId f) {
  // Without this test none would be printed as an ID that looks real but that no row answers to.
  // The empty text lets a caller print a finding that has no kind without a special case.
  if (f == FindingId::none) return "";
  // Room for "GB", five digits and the NUL. The format's 03 is a least width and cuts nothing, so
  // 1234 would read "GB1234"; from 100000 on, snprintf would drop the last digits to stay inside
  // the array, and different findings could then share an ID.
  char id[8];
  // The conversion gives snprintf exactly the unsigned int that %u reads; a variadic call does not
  // convert the enum to it by itself.
  std::snprintf(id, sizeof id, "GB%03u", unsigned(f));
  return id;
}

// The way back from finding_id: takes a visible ID and finds its row. The match is exact, so if
// some row has the number 7, "GB007" finds it, while "GB7", "gb007" and "GB007 " find nothing. A
// row's name, such as "stack-arguments", is not accepted either. An empty text gives null, because
// only none makes an empty ID and none has no row. The pointer is borrowed from the table, as with
// finding_kind.
const FindingKind* find_finding(const std::string& id) {
  // Makes each row's ID afresh and compares texts instead of reading the number out of `id`.
  // Malformed input thus needs no handling of its own: it equals no ID. The price is one short
  // string for each row passed, which is little for a lookup made once for a user's request.
  for (const FindingKind& k : all_findings())
    if (finding_id(k.id) == id) return &k;
  // Also the answer for an ID of the right form whose number no row has, so a caller must test the
  // result before it reads the row.
  return nullptr;
}

// Gives the finding under which a fault met while running the module is reported. Several names
// differ between the two enums, so read the cases and do not assume that equal words mean the same
// thing. The answer is never none, and each finding returned here has a row in the table, so
// finding_kind on the result is not null; a new case should keep that so. Findings that no fault
// kind leads to, such as os_version, which check_compat gives, have no case here.
FindingId finding_of(host::FaultKind kind) {
  using K = host::FaultKind;
  // There is no default label, so GCC and Clang can warn (-Wswitch) when a FaultKind is added and
  // has no case. A default would silence that, and the new kind would pass for a crash unnoticed.
  switch (kind) {
    case K::trap: return F::trap;
    case K::crash: return F::crash;
    // Kept apart from crash because nothing faulted: the call was still running when its time was
    // up. That limit is CheckOptions::timeout_seconds, so the same module may hang under a short
    // limit and pass under a longer one.
    case K::hang: return F::hang;
    // The first of the kinds that share a finding with a check of the file. The row of
    // pointer_not_code names the pointers check, but its explanation, that a routine pointer leads
    // to no executable section of the module, holds just as well when the pointer is met during a
    // run. One mistake so keeps one ID, whichever way it came to light.
    case K::wild_routine: return F::pointer_not_code;
    // Also shared with a check of the file, here routines. It differs from the case above in its
    // remedy: this finding is about a routine that the header's version calls for and does not
    // have, so the author supplies one, while the other is about a pointer that leads to the wrong
    // place.
    case K::missing_routine: return F::routine_missing;
    // This and saved_registers are both breaches of __stdcall, but they send the author to
    // different places: this one to the routine's declaration and its parameters, the other to
    // hand-written assembly that fails to restore ebx, esi, edi or ebp.
    case K::stack_arguments: return F::stack_arguments;
    case K::saved_registers: return F::saved_registers;
    // This and version_800_op are two sides of one rule. A version-610 routine must pass its call
    // on to its element operation, so a missing call is the mistake; a version-800 gauge may call
    // none of those operations, so the call itself is.
    case K::forwarding: return F::forwarding;
    case K::version_800_op: return F::version_800_op;
    // Bad_argument is the wrong pointer or handle given to an operation, call_order the right
    // operation at the wrong time. Calling elements_kill while the mouse areas are still
    // registered belongs to call_order, even if its argument is the proper root element.
    case K::bad_argument: return F::bad_argument;
    case K::call_order: return F::call_order;
    // Both this and own_variable concern the variable operations, but here the name that is looked
    // up is at fault, and there the record: an icon's embedded state_variable, which the host
    // refreshes itself.
    case K::variable_name: return F::variable_name;
    case K::own_variable: return F::own_variable;
    // A version-610 gauge hands its list over by calling mouse_areas_install, so whether it does
    // so shows when its install routine runs. The finding is the one whose row names the
    // mouse-areas check, and its text covers both header versions.
    case K::no_area_list: return F::area_list_missing;
    // A list without its end is one case of a wrong shape and has no finding of its own.
    // GROUP_START, AREA_CLICK, GROUP_END with no LIST_END after them is reported under area_shape,
    // as a kind out of place would be.
    case K::area_list_unended: return F::area_shape;
    // Not to be confused with click_no_handler. Area_handler says that the handler stored in a
    // click area is no routine of the module; click_no_handler says that a click inside an area's
    // box reached no handler at all.
    case K::area_no_handler: return F::area_handler;
    // One finding for three kinds of break: an entry that is no element, a loop, and a child list
    // without its null. The ID does not tell them apart, so the words of the finding have to.
    case K::element_chain: return F::element_chain;
    // Despite its plain name this kind means too many images, more than the host draws for one
    // icon. An image_count of 0 is the opposite mistake and has its own finding, icon_no_images,
    // which no case here leads to.
    case K::icon_images: return F::icon_too_many_images;
    // For a whole state past the icon's images. With image_count 4 the states 0 to 3 show an image
    // and -1 hides the icon, while 4 is an icon_state. A NaN, an infinity, a fraction or a value
    // such as -2 belongs to state_value further down.
    case K::icon_state: return F::icon_state;
    // Missing means that the module has no bitmap resource of that number; unusable, the next
    // case, that there is one but it is damaged or not 8-bit and uncompressed. The first is mended
    // in the .rc file or in image_id, the second by saving the picture again.
    case K::bitmap_missing: return F::bitmap_missing;
    case K::bitmap_unusable: return F::bitmap_unusable;
    // Beyond_canvas blames one element whose position no canvas could hold. Canvas_too_large, the
    // next case, is about the sum: each element may be placed within reach, yet the canvas that
    // holds them all is wider or higher than the 4096 pixels the bench draws.
    case K::beyond_canvas: return F::beyond_canvas;
    case K::canvas_too_large: return F::canvas_too_large;
    // The three sound cases follow the steps of playing one. With sound_lookup the question itself
    // is wrong, a foreign handle or an unprintable name; with sound_missing the question is sound
    // but the module has no such resource; with sound_unplayable the resource is there but is no
    // WAV that DirectSound takes.
    case K::sound_missing: return F::sound_missing;
    case K::sound_unplayable: return F::sound_unplayable;
    case K::sound_lookup: return F::sound_lookup;
    // Two kinds, one finding: a 95th percentile of 5 ms is past the 2 ms budget and warns, one of
    // 25 ms is past the 20 ms budget and fails, and the same row explains both. The FindingId does
    // not carry that difference, so code that must choose between Findings::warn and
    // Findings::fail has to look at the FaultKind before it is mapped here.
    case K::slow_routine:
    case K::slow_routine_warning: return F::slow_routine;
    case K::state_value: return F::state_value;
    // About when a sound is started, not about the sound itself: the resource may be found and
    // playable and still flood, if it is started at each of 18 updates in a row with no input
    // between them.
    case K::sound_flood: return F::sound_flood;
    // Judged after kill has returned, so a buffer or device released late but still within kill
    // does not count.
    case K::held_after_kill: return F::held_after_kill;
    // Covers the words the host writes into the module's records as well as the operation table
    // itself. It differs from the file check's host_written_field, which is about such a field not
    // being null in the module's data before the host has written anything.
    case K::host_word_written: return F::host_word_written;
    // Kept apart from sound_missing, which would mislead here: an entry past the end of the list
    // may well be looked up as a sound that does not exist, but the cure is the null at the end of
    // the list, not another resource.
    case K::sound_list_unended: return F::sound_list_unended;
  }
  // Reached by a value that matches no case: an enumerator without one, or a number that
  // finding_of_number cast and that names no kind. It must stay even when all enumerators have a
  // case, because an enum can hold other values and running off the end of the function would be
  // undefined. Such a fault is reported as a crash, so it is not dropped, but the row's
  // explanation may then not fit what happened.
  return F::crash;
}

}  // namespace bench
