// Threads the module starts, seen through its imports: each is named with
// the routine that started it, and runs only while that routine waits for
// it, so that what it does cannot differ from run to run. A thread its
// DllMain started is found by where it starts, and runs as it will.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace bench {

struct StartedThread {
  std::string routine;  // "the install_routine", or "outside the host's calls"
  std::string how;      // the import it went through: "CreateThread"
  bool at_load = false;  // started by DllMain, before any watch
  uint32_t start = 0;    // at_load: its start, as an offset into the module
};

// How long a started thread waits, once it is up, for the routine that
// started it to return: a routine still running then waits for the thread
// (or for nothing of it), and the thread runs; one that returned has
// left it behind, and the thread waits for ever, running none of the
// module's code.
constexpr unsigned THREAD_GATE_MS = 50;

// The threads the process has before the module loads, so that attach
// looks only at those started since.
void note_threads_before_load();

class ThreadWatch {
 public:
  // Patches the module's imports that start threads, once the module is
  // loaded, and notes the threads its DllMain started.
  void attach(host::Host& h);
  void detach();
  ~ThreadWatch() { detach(); }
  // Every thread started since attach, in order.
  const std::vector<StartedThread>& started() const;
};

// The threads the watch of this process has seen started; empty when none
// is attached.
const std::vector<StartedThread>& threads_started();

}  // namespace bench
