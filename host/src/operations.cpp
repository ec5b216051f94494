#include "operations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <windows.h>

#include "host/fault_words.h"
#include "host/wide_path.h"

namespace host {

Host* Host::Ops::current = nullptr;
void (*Host::Ops::thread_fault)(void*) = nullptr;

namespace {

Host& self() { return *Host::Ops::current; }

}  // namespace

struct OpsImpl {
  static void check_root(Host& h, const char* op, ELEMENT_HEAD* root) {
    if (root != h.root())
      h.fault(std::string(op) + " was given " + hex(word(root)) + ", not the root element " + hex(word(h.root())));
  }

  static void __stdcall elements_query(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_query", {word(root)});
    check_root(h, "elements_query", root);
  }

  static void __stdcall elements_install(ELEMENT_HEAD* root, MODULE_HANDLE module) {
    Host& h = self();
    h.log_op("elements_install", {word(root), word(module)});
    check_root(h, "elements_install", root);
    if (module != h.module_)
      h.fault("elements_install was given module handle " + hex(word(module)) + ", not " + hex(word(h.module_)));
    h.following_ = "writing image_data into the root element";
    if (root == h.root() && root) reinterpret_cast<STATIC_ELEMENT*>(root)->image_data = h.image_record_;
    h.following_ = nullptr;
    h.elements_installed_ = true;
  }

  static void __stdcall elements_initialize(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_initialize", {word(root)});
    check_root(h, "elements_initialize", root);
  }

  static void __stdcall elements_update(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_update", {word(root)});
    check_root(h, "elements_update", root);
    h.evaluate_icons();
  }

  static void __stdcall elements_generate(ELEMENT_HEAD* root, uint32_t value) {
    Host& h = self();
    h.log_op("elements_generate", {word(root), value});
    check_root(h, "elements_generate", root);
  }

  static void __stdcall elements_draw(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_draw", {word(root)});
    check_root(h, "elements_draw", root);
    h.compose(h.last_drawn_);
  }

  static void __stdcall elements_kill(ELEMENT_HEAD* root) {
    Host& h = self();
    h.log_op("elements_kill", {word(root)});
    check_root(h, "elements_kill", root);
    if (h.areas_registered_) h.fault("elements_kill while the mouse areas are still registered");
    h.elements_installed_ = false;
  }

  static void __stdcall mouse_areas_install(MOUSE_AREA* areas, GAUGE_HEADER* header, void* record) {
    Host& h = self();
    h.log_op("mouse_areas_install", {word(areas), word(header), word(record)});
    if (header != h.header_) h.fault("mouse_areas_install was given " + hex(word(header)) + ", not the gauge header");
    void* expected = reinterpret_cast<char*>(h.image_record_) + 4;
    if (record != expected)
      h.fault("mouse_areas_install was given " + hex(word(record)) + ", not image_data + 4 (" + hex(word(expected)) + ")");
    if (!h.in_image(areas, sizeof(MOUSE_AREA))) {
      h.fault("mouse_areas_install was given " + hex(word(areas)) + ", outside the module image");
      return;
    }
    h.areas_ = areas;
  }

  static void __stdcall mouse_areas_register(MOUSE_AREA* areas, GAUGE_HEADER* header) {
    Host& h = self();
    h.log_op("mouse_areas_register", {word(areas), word(header)});
    if (!h.areas_ || areas != h.areas_) {
      h.fault("mouse_areas_register for a list that was not installed");
      return;
    }
    h.areas_registered_ = true;
  }

  static void __stdcall mouse_areas_unregister(MOUSE_AREA* areas, GAUGE_HEADER* header) {
    Host& h = self();
    h.log_op("mouse_areas_unregister", {word(areas), word(header)});
    if (!h.elements_installed_) h.fault("mouse_areas_unregister after the elements were killed");
    h.areas_registered_ = false;
  }

  static void __stdcall key_event_trigger(uint32_t event, uint32_t parameter) {
    Host& h = self();
    h.log_op("key_event_trigger", {event, parameter});
    h.key_events_.push_back({event, parameter});
  }

  static void __stdcall variable_init_by_name(HOST_VARIABLE* variable, const char* name) {
    Host& h = self();
    h.log_op("variable_init_by_name", {word(variable), word(name)});
    if (!h.in_image(variable, sizeof *variable) || !h.in_image(name, 1)) {
      h.fault("variable_init_by_name was given a record or name outside the module image");
      return;
    }
    std::string text;
    for (const char* p = name; h.in_image(p, 1) && *p && text.size() < 256; ++p) text.push_back(*p);
    h.following_ = "writing var_data into a variable record the module passed to variable_init_by_name";
    variable->var_data = &h.named_[text];
    h.following_ = nullptr;
  }

  static void __stdcall variable_refresh(HOST_VARIABLE* variable) {
    Host& h = self();
    h.log_op("variable_refresh", {word(variable)});
    if (!h.in_image(variable, sizeof *variable)) {
      h.fault("variable_refresh was given " + hex(word(variable)) + ", outside the module image");
      return;
    }
    h.following_ = "writing the value of a variable record the module passed to variable_refresh";
    if (variable->var_id != 0) {
      variable->value.n = h.variable(variable->var_id);
      h.following_ = nullptr;
      return;
    }
    for (auto& [name, cell] : h.named_)
      if (variable->var_data == &cell) {
        variable->value.n = cell;
        h.following_ = nullptr;
        return;
      }
    variable->value.n = 0.0;
    h.following_ = nullptr;
  }
};

namespace {

bool from_processor(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: case EXCEPTION_BREAKPOINT: case EXCEPTION_SINGLE_STEP:
    case EXCEPTION_ILLEGAL_INSTRUCTION: case EXCEPTION_PRIV_INSTRUCTION: case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO: case EXCEPTION_INT_OVERFLOW: case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT: case EXCEPTION_GUARD_PAGE: case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_FLT_DENORMAL_OPERAND: case EXCEPTION_FLT_DIVIDE_BY_ZERO: case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION: case EXCEPTION_FLT_OVERFLOW: case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
      return true;
    default:
      return false;
  }
}

// The word on top of the stack, where a call leaves its return address.
uintptr_t stack_top(const CONTEXT* c) {
  MEMORY_BASIC_INFORMATION m{};
  void* top = reinterpret_cast<void*>(uintptr_t(c->Esp));
  if (!VirtualQuery(top, &m, sizeof m) || m.State != MEM_COMMIT || !(m.Protect & 0xee) || (m.Protect & PAGE_GUARD))
    return 0;
  return *static_cast<uintptr_t*>(top);
}

std::string words_of(const EXCEPTION_RECORD* r, uintptr_t top) {
  Host* h = Host::Ops::current;
  std::string s = "crashed: " + exception_name(r->ExceptionCode);
  uintptr_t target = 0;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2) {
    ULONG_PTR kind = r->ExceptionInformation[0];
    target = r->ExceptionInformation[1];
    s += std::string(kind == 1 ? " writing " : kind == 8 ? " executing " : " reading ") + hex(uint32_t(target));
  }
  void* at = r->ExceptionAddress;
  HMODULE self = GetModuleHandleW(nullptr), owner = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(at), &owner);
  bool jumped = r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 &&
                r->ExceptionInformation[0] == 8 && target == reinterpret_cast<uintptr_t>(at);
  if (jumped) {
    s += ": a jump through a wild pointer";
    void* back = reinterpret_cast<void*>(top);
    if (h && h->in_image(back, 1)) s += ", called from offset " + hex(word(back) - word(h->module_handle())) + " of the module";
  } else if (!from_processor(r->ExceptionCode)) {
    s += ", raised";
  } else if (h && h->in_image(at, 1)) {
    s += " at offset " + hex(word(at) - word(h->module_handle())) + " of the module";
  } else if (owner && owner == self) {
    s += " in the host";
    if (h && h->following()) s += std::string(" while ") + h->following();
  } else if (owner) {
    wchar_t name[MAX_PATH] = {};
    GetModuleFileNameW(owner, name, MAX_PATH);
    std::string file = narrow(name);
    file = file.substr(file.find_last_of("\\/") + 1);
    s += " at offset " + hex(word(at) - word(owner)) + " of " + file;
  } else {
    s += " at " + hex(word(at)) + ", outside any module: a jump through a wild pointer";
  }
  if (target && h && h->in_image(reinterpret_cast<void*>(target), 1)) {
    MEMORY_BASIC_INFORMATION m{};
    VirtualQuery(reinterpret_cast<void*>(target), &m, sizeof m);
    if (r->ExceptionInformation[0] == 1 && !(m.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE)))
      s += " (offset " + hex(uint32_t(target) - word(h->module_handle())) +
           " of the module, in a read-only section: the records the host writes must be in writable data)";
  }
  std::string where = h ? where_text(h->progress()) : "";
  if (!where.empty()) s += (s.back() == 'd' && s.compare(s.size() - 6, 6, "raised") == 0 ? " " : ", ") + where;
  return s;
}

}  // namespace

std::string crash_words(const void* exception_pointers) {
  auto* e = static_cast<const EXCEPTION_POINTERS*>(exception_pointers);
  return words_of(e->ExceptionRecord, stack_top(e->ContextRecord));
}

std::string Host::crash_fault() {
  return words_of(static_cast<const EXCEPTION_RECORD*>(static_cast<void*>(crash_record_)), crash_top_);
}

// A fault while the host is in a call into the module, on the thread that
// made it, becomes a fault of that call: the thread resumes in a thunk
// that returns to the host. Informational exceptions pass on; faults on
// other threads go to thread_fault when in the module's code, else to the
// process's unhandled-exception filter.
struct CrashGuard {
  [[noreturn]] static void resume() { __builtin_longjmp(static_cast<void**>(Host::Ops::current->jump_), 1); }

  static LONG CALLBACK on_exception(EXCEPTION_POINTERS* e) {
    Host* h = Host::Ops::current;
    DWORD code = e->ExceptionRecord->ExceptionCode;
    if ((code & 0xc0000000u) == 0x40000000u || code < 0x80000000u) return EXCEPTION_CONTINUE_SEARCH;
    if (h && GetCurrentThreadId() != h->thread_ && Host::Ops::thread_fault &&
        h->in_image(e->ExceptionRecord->ExceptionAddress, 1))
      Host::Ops::thread_fault(e);
    if (!h || !h->jump_ || GetCurrentThreadId() != h->thread_) return EXCEPTION_CONTINUE_SEARCH;
    // Little stack may be left here (an overflow): keep the record and
    // find the words once back in the host's frame.
    static_assert(sizeof h->crash_record_ >= sizeof(EXCEPTION_RECORD));
    std::memcpy(h->crash_record_, e->ExceptionRecord, sizeof(EXCEPTION_RECORD));
    bool jumped = code == EXCEPTION_ACCESS_VIOLATION && e->ExceptionRecord->NumberParameters >= 2 &&
                  e->ExceptionRecord->ExceptionInformation[0] == 8;
    h->crash_top_ = jumped ? stack_top(e->ContextRecord) : 0;
    h->crashed_ = true;
    if (code == EXCEPTION_STACK_OVERFLOW) h->tainted_ = true;
    e->ContextRecord->Eip = word(reinterpret_cast<void*>(&resume));
    e->ContextRecord->EFlags &= ~0x500u;  // trap and direction flags
    return EXCEPTION_CONTINUE_EXECUTION;
  }
};

[[noreturn]] void Host::Ops::trap(unsigned slot) {
  Host* h = current;
  char what[96];
  std::snprintf(what, sizeof what, "the module called slot %u (offset 0x%x), which the host does not provide",
                slot, slot * 4);
  std::string text = what;
  std::string where = h ? where_text(h->progress()) : "";
  if (!where.empty()) text += ", " + where;
  if (!h || !h->jump_ || GetCurrentThreadId() != h->thread_) {
    text += ", outside any call of the host's on its thread";
    if (h) std::snprintf(h->progress().cause, sizeof h->progress().cause, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    TerminateProcess(GetCurrentProcess(), 3);
  }
  h->fault(text);
  h->log_op("trap", {slot});
  __builtin_longjmp(static_cast<void**>(h->jump_), 1);
}

namespace {

template <unsigned N>
void __stdcall trap_slot() {
  Host::Ops::trap(N);
}

template <unsigned... N>
void fill_traps(void** slots, std::integer_sequence<unsigned, N...>) {
  ((slots[N] = reinterpret_cast<void*>(&trap_slot<N>)), ...);
}

OperationTable make_table() {
  OperationTable t;
  fill_traps(reinterpret_cast<void**>(&t), std::make_integer_sequence<unsigned, TABLE_SLOTS>{});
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

OperationTable* Host::Ops::table() {
  static OperationTable t = make_table();
  return &t;
}

void install_crash_guard() {
  static void* guard = AddVectoredExceptionHandler(1, CrashGuard::on_exception);
  (void)guard;
}

void set_thread_fault_handler(void (*handler)(void*)) { Host::Ops::thread_fault = handler; }

}  // namespace host
