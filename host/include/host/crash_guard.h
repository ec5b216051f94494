// What turns a crash inside a call into the module back into a host
// fault, and the words for a crash.
#pragma once

#include <string>

namespace host {

// Installs the process's exception handler that takes a fault in a call
// into the module back to the host. Once per process; Host() calls it.
void install_crash_guard();

// Sees a fault of the module's own code on a thread the module started.
// Nothing of the host's is there to take it back, and the module may
// have replaced the process's unhandled-exception filter, so a driver
// that must not hand it to the system's debugger ends the process here.
void set_thread_fault_handler(void (*handler)(void* exception_pointers));

// A crash as words: the exception by name, what it read or wrote, where
// (the module at which offset, the host while following which of the
// module's pointers, a system DLL, or nowhere) and in which call.
std::string crash_words(const void* exception_pointers);

}  // namespace host
