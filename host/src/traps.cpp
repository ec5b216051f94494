// The slots of the table that no gauge may call: each traps, and the
// host reports which one the module called.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <windows.h>

#include "host/fault_words.h"
#include "host/message_words.h"
#include "host/wide_path.h"
#include "operations.h"

namespace host {

// Puts a trap that knows its own number in each slot and reports the one a module calls. On the
// host's thread, inside a call, it records the fault and jumps back to that call; otherwise it
// prints the words and ends the process.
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
    if (h) std::snprintf(h->progress().cause, sizeof h->progress().cause, "%s%s", message_prefix(), text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    TerminateProcess(GetCurrentProcess(), TRAP_OUTSIDE_CALL_EXIT);
  }
  h->fault(FaultKind::trap, text);
  h->log_op("trap", {slot});
  h->say_call(h->calls_.size() - 1, "the empty operation slot " + std::to_string(slot));
  __builtin_longjmp(static_cast<void**>(h->jump_), 1);
}

namespace {

// A slot's caller passes nothing that tells its number, so each gets a function of its own:
// trap_slot<5> reports slot 5, offset 0x14.
template <unsigned N>
void __stdcall trap_slot() {
  Host::Ops::trap(N);
}

template <unsigned... N>
void fill_traps(void** slots, std::integer_sequence<unsigned, N...>) {
  ((slots[N] = reinterpret_cast<void*>(&trap_slot<N>)), ...);
}

}  // namespace

// Treats the table as 128 plain pointers, which the static_assert on its size bears out.
void fill_traps(OperationTable& t) {
  fill_traps(reinterpret_cast<void**>(&t), std::make_integer_sequence<unsigned, TABLE_SLOTS>{});
}

}  // namespace host
