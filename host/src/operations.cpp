// The operation table the host hands every module: the slots a gauge
// uses, each acting on the host in progress.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <windows.h>

#include "host/fault_words.h"
#include "host/wide_path.h"
#include "operations.h"

namespace host {

// Carries out the operations a module calls through its table, on the host that current points to.
// The table is built once: a trap in every slot, the operations over theirs, then a copy in
// read-only pages. An operation logs its raw arguments, reports wrong ones as faults, and then
// rewords the log entry or changes the host's state. That state links the calls:
// mouse_areas_install notes the list that mouse_areas_register accepts, the areas are unregistered
// before elements_kill, and variable_init_by_name hands out the cells that variable_refresh finds
// again by address.
Host* Host::Ops::current = nullptr;

namespace {

// The slots receive no host among their arguments, so this is how they reach one. current must be
// set before a module can call any of them, as nothing here tests it for null.
Host& self() { return *Host::Ops::current; }

}  // namespace

// say_call rewords the entry at calls_.size() - 1, so log_op has to come first in each operation,
// or the words would land on the call before. A call refused early keeps its raw entry in the log.
struct OpsImpl {
  // The element and mouse operations are a version-610 gauge's: a
  // version-800 gauge has its lists read from its header.
  static bool only_610(Host& h, const char* op) {
    // A caller returns at once on false, so such a call is logged and reported but changes
    // nothing.
    if (!h.version_800()) return true;
    h.fault(FaultKind::version_800_op, std::string("a version-800 gauge called ") + op + "; it must use only the variable operations");
    return false;
  }

  // The log says a right root in words; a wrong one keeps its pointer,
  // which the fault explains.
  static void check_root(Host& h, const char* op, ELEMENT_HEAD* root, std::string_view more = {}) {
    // The fault does not end the operation: the callers go on after it. A null root passes here if
    // the host has none either, which is why elements_install tests for null again. With `more`,
    // the log reads like "elements_generate of the root element, value 3".
    if (root == h.root()) {
      if (more.empty()) h.say_call(h.calls_.size() - 1, Call::About::root_element);
      else h.say_call(h.calls_.size() - 1, std::string(op) + " of the root element" + std::string(more));
      return;
    }
    h.fault(FaultKind::bad_argument, std::string(op) + " was given " + hex(word(root)) + ", not the root element " + hex(word(h.root())));
  }

  // The operations are __stdcall, where the callee takes the arguments off the stack: a parameter
  // list of another size than the module pushed would leave its stack pointer wrong on return.
  static void __stdcall elements_query(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_query", {word(root)});
    if (!only_610(h, "elements_query")) return;
    check_root(h, "elements_query", root);
  }

  static void __stdcall elements_install(ELEMENT_HEAD* root, MODULE_HANDLE module) {
    Host& h = self();
    h.log_op("elements_install", {word(root), word(module)});
    if (!only_610(h, "elements_install")) return;
    check_root(h, "elements_install", root);
    if (module != h.module_)
      h.fault(FaultKind::bad_argument, "elements_install was given module handle " + hex(word(module)) + ", not " + hex(word(h.module_)));
    // Names the write under way for as long as the host touches the module's memory. It must be
    // null again on the way out, or later work would pass for this write.
    h.following_ = "writing image_data into the root element";
    // Writes only through the host's own root, so a wrong pointer is reported but not written to.
    // image_data_written_ then lets check_host_words compare the field after each routine; before
    // this write there is nothing to compare.
    if (root == h.root() && root) {
      reinterpret_cast<STATIC_ELEMENT*>(root)->image_data = h.image_record_;
      h.image_data_written_ = true;
    }
    h.following_ = nullptr;
    // Set even after a wrong argument, so that the mistake is not reported a second time as a
    // call_order fault in mouse_areas_unregister.
    h.elements_installed_ = true;
  }

  static void __stdcall elements_initialize(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_initialize", {word(root)});
    if (!only_610(h, "elements_initialize")) return;
    check_root(h, "elements_initialize", root);
  }

  static void __stdcall elements_update(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_update", {word(root)});
    if (!only_610(h, "elements_update")) return;
    check_root(h, "elements_update", root);
    h.evaluate_icons();
  }

  static void __stdcall elements_generate(ELEMENT_HEAD* root, uint32_t value) {
    Host& h = self();
    h.log_op("elements_generate", {word(root), value});
    if (!only_610(h, "elements_generate")) return;
    check_root(h, "elements_generate", root, ", value " + std::to_string(value));
  }

  static void __stdcall elements_draw(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_draw", {word(root)});
    if (!only_610(h, "elements_draw")) return;
    check_root(h, "elements_draw", root);
    h.compose(h.last_drawn_);
  }

  static void __stdcall elements_kill(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_kill", {word(root)});
    if (!only_610(h, "elements_kill")) return;
    check_root(h, "elements_kill", root);
    // The kill goes ahead after this fault, so the wrong order gives two: one here, and one in
    // mouse_areas_unregister when it finds elements_installed_ false.
    if (h.areas_registered_) h.fault(FaultKind::call_order, "elements_kill while the mouse areas are still registered");
    h.elements_installed_ = false;
    // Stops check_host_words from comparing image_data until elements_install writes it again.
    h.image_data_written_ = false;
  }

  static void __stdcall mouse_areas_install(MOUSE_AREA* areas, GAUGE_HEADER* header, void* record) {
    Host& h = self();
    h.log_op("mouse_areas_install", {word(areas), word(header), word(record)});
    if (!only_610(h, "mouse_areas_install")) return;
    if (header != h.header_) h.fault(FaultKind::bad_argument, "mouse_areas_install was given " + hex(word(header)) + ", not the gauge header");
    // The cast to char* makes the 4 count bytes: an image_record_ at 0x8000 gives 0x8004.
    void* expected = reinterpret_cast<char*>(h.image_record_) + 4;
    if (record != expected)
      h.fault(FaultKind::bad_argument, "mouse_areas_install was given " + hex(word(record)) + ", not image_data + 4 (" + hex(word(expected)) + ")");
    // A list outside the image ends the call with areas_ unchanged, while a wrong header or record
    // is only reported and the list is still taken.
    if (!h.in_image(areas, sizeof(MOUSE_AREA))) {
      h.fault(FaultKind::bad_argument, "mouse_areas_install was given " + hex(word(areas)) + ", outside the module image");
      return;
    }
    h.areas_ = areas;
    if (header == h.header_ && record == expected) h.say_call(h.calls_.size() - 1, "mouse_areas_install of the gauge's areas");
  }

  static void __stdcall mouse_areas_register(MOUSE_AREA* areas, GAUGE_HEADER* header) {
    Host& h = self();
    h.log_op("mouse_areas_register", {word(areas), word(header)});
    if (!only_610(h, "mouse_areas_register")) return;
    // The null test matters when the module passes null before any install: the two pointers would
    // be equal and the call would pass.
    if (!h.areas_ || areas != h.areas_) {
      h.fault(FaultKind::call_order, "mouse_areas_register for a list that was not installed");
      return;
    }
    h.areas_registered_ = true;
    h.say_call(h.calls_.size() - 1, "mouse_areas_register of the installed areas");
  }

  static void __stdcall mouse_areas_unregister(MOUSE_AREA* areas, GAUGE_HEADER* header) {
    Host& h = self();
    h.log_op("mouse_areas_unregister", {word(areas), word(header)});
    if (!only_610(h, "mouse_areas_unregister")) return;
    if (!h.elements_installed_) h.fault(FaultKind::call_order, "mouse_areas_unregister after the elements were killed");
    h.areas_registered_ = false;
    h.say_call(h.calls_.size() - 1, areas == h.areas_ ? "mouse_areas_unregister of the installed areas"
                                                      : "mouse_areas_unregister of " + hex(word(areas)) + ", not the installed areas");
  }

  static void __stdcall key_event_trigger(uint32_t event, uint32_t parameter) {
    Host& h = self();
    h.log_op("key_event_trigger", {event, parameter});
    h.say_call(h.calls_.size() - 1, "key_event_trigger " + std::to_string(event) + ", parameter " + std::to_string(parameter));
    // The event is only noted here, in the order of the calls; nothing acts on it within the
    // operation.
    h.key_events_.push_back({event, parameter});
  }

  static void __stdcall variable_init_by_name(HOST_VARIABLE* variable, const char* name) {
    Host& h = self();
    h.log_op("variable_init_by_name", {word(variable), word(name)});
    if (!h.in_image(variable, sizeof *variable) || !h.in_image(name, 1)) {
      h.fault(FaultKind::bad_argument, "variable_init_by_name was given a record or name outside the module image");
      return;
    }
    bool ended = false;
    std::string text = h.text_at(name, &ended);
    // The host looks the name up as it reads it: an unended or unprintable
    // one names some other variable.
    if (!ended || has_control_byte(text)) {
      h.fault(FaultKind::variable_name, "variable_init_by_name was given the name \"" + shown_text(text) + "\", which " +
              (ended ? "holds a control byte" : "has no NUL within " + std::to_string(modfile::MAX_NAME_BYTES) + " bytes") +
              ": give it a NUL-terminated printable name");
      return;
    }
    h.say_call(h.calls_.size() - 1, "variable_init_by_name \"" + text + "\"");
    h.following_ = "writing var_data into a variable record the module passed to variable_init_by_name";
    // The cell's address serves as the variable's identity, so a cell must stay where it is while
    // other names are added. The same name gives the same cell again, and a new one makes a cell.
    variable->var_data = &h.named_[text];
    h.following_ = nullptr;
  }

  static void __stdcall variable_refresh(HOST_VARIABLE* variable) {
    Host& h = self();
    h.log_op("variable_refresh", {word(variable)});
    if (!h.in_image(variable, sizeof *variable)) {
      h.fault(FaultKind::bad_argument, "variable_refresh was given " + hex(word(variable)) + ", outside the module image");
      return;
    }
    // An icon's own variable is the host's to keep current (panels.h).
    const char* own = nullptr;
    uint32_t icon = 0;
    // Only the icon this would be embedded in can own it: where that is no
    // icon now, no icon of the chain owns it, and the chain is not looked at.
    uintptr_t at = uintptr_t(variable) - (h.version_800() ? offsetof(ICON_ELEMENT_800, state_variable)
                                                          : offsetof(ICON_ELEMENT, state_variable));
    // The subtraction may give an address outside the image, so in_image has to come before
    // element_kind is read.
    auto* owner = reinterpret_cast<ELEMENT_HEAD*>(at);
    // The chain's faults are the frame's to report, not this call's.
    if (h.in_image(owner, sizeof *owner) && owner->element_kind == ICON_ELEMENT_KIND)
      for (ELEMENT_HEAD* e : h.chain(false))
        if (e->element_kind == ICON_ELEMENT_KIND && icon_parts(h.header_, e).variable == variable)
          own = "icon", icon = e->image_id;
    if (own) {
      h.fault(FaultKind::own_variable, "variable_refresh was given the own state_variable of icon " + std::to_string(icon) +
              ", which the host keeps current itself: a gauge must not pass it to an operation");
      return;
    }
    size_t logged = h.calls_.size() - 1;
    h.following_ = "writing the value of a variable record the module passed to variable_refresh";
    // A nonzero var_id picks the variable by number, and var_data is then not looked at; zero
    // means a record set up by name.
    if (variable->var_id != 0) {
      h.say_call(logged, Call::About::refresh, variable->var_id);
      variable->value.n = h.variable(variable->var_id);
      h.following_ = nullptr;
      return;
    }
    // The module's pointer is compared with the cells' addresses and not followed, so a stale or
    // made-up var_data cannot make the host read through it.
    for (auto& [name, cell] : h.named_)
      if (variable->var_data == &cell) {
        h.say_call(logged, Call::About::refresh_named, 0, 0, &name);
        variable->value.n = cell;
        h.following_ = nullptr;
        return;
      }
    // Neither a number nor a known cell: the record gets 0.0 rather than keeping an old value.
    variable->value.n = 0.0;
    h.following_ = nullptr;
  }
};

namespace {

OperationTable make_table() {
  OperationTable t;
  // Must come first: it writes all 128 slots and would replace the thirteen operations set below.
  fill_traps(t);
  t.panels.elements_query = OpsImpl::elements_query;
  t.panels.elements_install = OpsImpl::elements_install;
  t.panels.elements_initialize = OpsImpl::elements_initialize;
  t.panels.elements_update = OpsImpl::elements_update;
  t.panels.elements_generate = OpsImpl::elements_generate;
  t.panels.elements_draw = OpsImpl::elements_draw;
  t.panels.elements_kill = OpsImpl::elements_kill;
  t.panels.mouse_areas_install = OpsImpl::mouse_areas_install;
  t.panels.mouse_areas_register = OpsImpl::mouse_areas_register;
  t.panels.mouse_areas_unregister = OpsImpl::mouse_areas_unregister;
  t.panels.key_event_trigger = OpsImpl::key_event_trigger;
  t.panels.variable_init_by_name = OpsImpl::variable_init_by_name;
  t.panels.variable_refresh = OpsImpl::variable_refresh;
  return t;
}

}  // namespace

// Each call returns the same address, which check_host_words compares with ImportTable and
// table_write_fault subtracts from the address written: table + 0x1c is slot 7.
OperationTable* Host::Ops::table() {
  // In pages of its own, read-only once made: a module that writes it
  // faults at the write, which the host names (host_words.cpp) at no cost
  // to the calls that do not.
  static OperationTable* t = [] {
    static OperationTable fallback = make_table();
    // VirtualAlloc gives whole pages, so protecting the 512 bytes of the table makes none of the
    // host's other data read-only.
    void* p = VirtualAlloc(nullptr, sizeof(OperationTable), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    // Static, so still there after the lambda returns, but writable: a write to this one does not
    // fault.
    if (!p) return &fallback;
    std::memcpy(p, &fallback, sizeof fallback);
    DWORD old = 0;
    // Only after the copy, which would itself fault on a read-only page.
    VirtualProtect(p, sizeof(OperationTable), PAGE_READONLY, &old);
    return static_cast<OperationTable*>(p);
  }();
  return t;
}

}  // namespace host
