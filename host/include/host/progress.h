// Where the host is, in memory that a watching process can read even
// after the host's own has died. The layout is the same in a 32-bit and a
// 64-bit process, so a native parent reads what a Windows child writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// What the host calls in the module, as a fixed kind and a number, so
// that no call formats words: label_text() formats them only when a fault
// or a hang is said ("state routine of icon 8192").
enum class Routine : uint32_t { none, install, initialize, query, update, generate, draw, kill, state, handler, service };
struct CallLabel {
  Routine routine = Routine::none;
  uint32_t number = 0;  // the icon's image, the area's index, the service
};
std::string label_text(CallLabel label);

// Where the host is outside calls into the module's routines, as a kind:
// the words in Progress::where are for people only.
enum class Phase : uint32_t { none, load, unload };

// Where the host is, kept where a watching process can read it even after
// this one has died: a count bumped at every call into the module, the
// call in progress, where the host is outside calls ("in DllMain, at
// load"), and what the driver last said it was doing.
struct Progress {
  volatile uint32_t beat;
  volatile uint32_t call_routine;  // a Routine; none outside calls
  volatile uint32_t call_number;
  volatile uint32_t phase;  // a Phase
  char where[160];
  char step[160];
  char cause[320];  // set just before the process ends itself
};
// "in the state routine of icon 8192" in a call, else `where`.
std::string where_text(const Progress& p);
// Four words, then bytes with no padding: one layout in either process.
static_assert(offsetof(Progress, where) == 4 * sizeof(uint32_t) &&
                  sizeof(Progress) == offsetof(Progress, where) + sizeof Progress::where + sizeof Progress::step +
                                          sizeof Progress::cause,
              "the same in both processes");

}  // namespace host
