// The box that every child hosting a module runs in on Linux, one per
// child: bubblewrap with no network, its own pid, ipc and user namespaces,
// no capabilities, /usr and the few /etc entries wine needs read-only,
// the user's files absent, and a cgroup (or rlimits) bounding its memory,
// processes and CPU. Everything the box can write (the wine prefix's and
// HOME's overlays, /tmp, /dev/shm, /run) lies on one private tmpfs with a
// size and an inode count, mounted in a namespace of the box's own, so
// it goes with the box however the box ends. Only a copy of the module,
// the child program and the shared area are let in; nothing is written
// out of the box but through the child's channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/box_limits.h"
#include "session/child_program.h"
#include "session/process.h"

namespace bench {

// What a box is made of, as paths of this machine.
struct SandboxPlan {
  std::string launcher;     // wine, or the build's script that runs it
  std::string child;        // the child program
  std::string module;       // as the user named it
  std::string wine_prefix;  // the prepared prefix, seen through an overlay
  std::string wine_home;
};

// No one file a box writes grows past this.
constexpr uint64_t SANDBOX_FILE_BYTES = uint64_t(64) << 20;

class Sandbox {
 public:
  Sandbox() = default;
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Makes the scratch folder, copies the module in and makes the box's
  // cgroup where the machine gives one; false with the reason.
  bool prepare(const SandboxPlan& plan, std::string& error);
  // Copies the module file in again, as it is now, for a child that has
  // not loaded it yet.
  bool stage(std::string& error);
  // The command that runs `args` (the child's own arguments) in the box.
  std::vector<std::string> command(const std::vector<std::string>& args) const;
  // What the box's first process does to itself before it runs it.
  Confinement* confinement() { return &confinement_; }
  // The shared area's file as the child in the box names it.
  static const char* child_shared_path() { return "Z:\\tmp\\gaugebench-shared"; }
  // The same file, made on the box's disk as the box starts, as this
  // machine reaches it through the box's first process `pid`.
  std::string shared_path(long long pid) const;
  // The limit the box whose first process is `pid` has reached, if any;
  // `ended`, the code that process ended with, where it has and the
  // child did not say its own.
  LimitReached reached(long long pid, int ended = -1) const;
  // Ends every process of the box.
  void end() { cgroup_.end(); }

 private:
  SandboxPlan plan_;
  std::string scratch_;
  std::string disk_;  // the mount point of the box's private tmpfs
  std::string disk_seen(long long pid) const;
  BoxLimits limits_;
  BoxCgroup cgroup_;
  Confinement confinement_;
};

// "" when a box can be made on this machine; else what is wrong and what
// to do, in words. Tried once per process, with the bubblewrap that
// GAUGEBENCH_BWRAP names or the system's.
const std::string& sandbox_unusable();

}  // namespace bench
