// What the bench has left on the disk and in the process table while it
// runs, so that a signal that ends it (SIGINT, SIGTERM, SIGHUP) takes it
// all away first: children ended, scratch folders and files removed, then
// the exit with 128 + the signal.
//
//   int main() { bench::end_cleanly_on_signals(); ... }    // before any thread
//   bench::remember_leftover(bench::Leftover::folder, path);
//   ... bench::forget_leftover(bench::Leftover::folder, path);  // once removed
//
// Any thread may register and let go; the registry takes a lock. On
// Windows the system already does it all on Ctrl-C: a child's job ends
// with its last handle, and the shared file is deleted on close.
#pragma once

#include <string>

namespace bench {

// Blocks the three signals in this thread, and so in every thread started
// after, and waits for them on one thread of its own. A signal this
// process was started with ignored (nohup) stays ignored. Call once, first.
void end_cleanly_on_signals();

// What a signal takes away. A process is ended by a handle taken when it
// is remembered (`what` is its id in decimal), so an id used again later
// is never hit; a folder goes with all in it.
enum class Leftover { folder, file, process };
// Until forgotten: once it is taken away normally, or kept on purpose.
void remember_leftover(Leftover kind, const std::string& what);
void forget_leftover(Leftover kind, const std::string& what);

}  // namespace bench
