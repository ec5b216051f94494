// The crash guard: a fault in a call into the module, on the host's
// thread, becomes a fault of that call; one elsewhere goes to the
// thread-fault handler. Installed once, by install_crash_guard().
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <windows.h>

#include "host/fault_words.h"
#include "host/wide_path.h"
#include "operations.h"

namespace host {

void (*Host::Ops::thread_fault)(void*) = nullptr;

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

void install_crash_guard() {
  static void* guard = AddVectoredExceptionHandler(1, CrashGuard::on_exception);
  (void)guard;
}

void set_thread_fault_handler(void (*handler)(void*)) { Host::Ops::thread_fault = handler; }

}  // namespace host
