// The box that every child hosting a module runs in on Linux, one per
// child: bubblewrap with no network, its own pid, ipc and user namespaces,
// no capabilities, /usr and the few /etc entries wine needs read-only, a
// private /tmp of its own (so its own wineserver), the user's files
// absent, and the wine prefix and HOME as overlays whose writes go to a
// scratch folder that the parent watches and removes. Only a copy of the
// module, the child program and the shared area are let in; nothing is written
// out of the box but through the child's channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/child_program.h"

namespace bench {

// What a box is made of, as paths of this machine.
struct SandboxPlan {
  std::string launcher;     // wine, or the build's script that runs it
  std::string child;        // the child program
  std::string module;       // as the user named it
  std::string shared;       // the shared area's file
  std::string wine_prefix;  // the prepared prefix, seen through an overlay
  std::string wine_home;
};

// Writes past this in a box's scratch, and the bench ends the box.
constexpr uint64_t SANDBOX_SCRATCH_BYTES = uint64_t(512) << 20;
// No one file a box writes grows past this.
constexpr uint64_t SANDBOX_FILE_BYTES = uint64_t(256) << 20;

class Sandbox {
 public:
  Sandbox() = default;
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Makes the scratch folder and copies the module in; false with the reason.
  bool prepare(const SandboxPlan& plan, std::string& error);
  // Copies the module file in again, as it is now, for a child that has
  // not loaded it yet.
  bool stage(std::string& error);
  // The command that runs `args` (the child's own arguments) in the box.
  std::vector<std::string> command(const std::vector<std::string>& args) const;
  // The shared area's file as the child in the box names it.
  static const char* child_shared_path() { return "Z:\\tmp\\gaugebench-shared"; }
  // Bytes the box has written to its scratch so far.
  uint64_t scratch_bytes() const;

 private:
  SandboxPlan plan_;
  std::string scratch_;
};

// "" when a box can be made on this machine; else what is wrong and what
// to do, in words. Tried once per process, with the bubblewrap that
// GAUGEBENCH_BWRAP names or the system's.
const std::string& sandbox_unusable();

}  // namespace bench
