// The box options, taken wherever they stand on the command line.
#include "cli/box_options.h"

#include <cstring>

#include "scenario/numbers.h"
#include "session/box_limits.h"
#include "session/child_program.h"

namespace bench {

const char BOX_OPTIONS_HELP[] =
    "Every sandbox is bounded by the kernel; these, given anywhere, change its limits:\n"
    "  --box-memory MIB     memory of the module's processes, tmpfs and kernel memory together (1024)\n"
    "  --box-processes N    processes and threads (512)\n"
    "  --box-cpus N         cores' worth of CPU time (2)\n"
    "  --box-disk MIB       what it may write, in bytes (512), and in files: 64 for every MiB\n"
    "  --require-limits     refuse to run a module where the machine cannot hold a limit\n";

namespace {

struct Numbered {
  const char* name;
  long long least, most;
  void (*set)(BoxLimits&, long long);
};

const Numbered NUMBERED[] = {
    {"--box-memory", 64, 1 << 20, [](BoxLimits& l, long long v) { l.memory_bytes = uint64_t(v) << 20; }},
    {"--box-processes", 32, 1 << 20, [](BoxLimits& l, long long v) { l.processes = uint32_t(v); }},
    {"--box-cpus", 1, 1024, [](BoxLimits& l, long long v) { l.cpus = uint32_t(v); }},
    {"--box-disk", 16, 1 << 20,
     [](BoxLimits& l, long long v) {
       l.disk_bytes = uint64_t(v) << 20;
       l.disk_inodes = uint64_t(v) * 64;
     }},
};

}  // namespace

nlohmann::json limits_json() {
  if (!sandbox_wanted()) return nullptr;
  const BoxBounds& b = box_bounds();
  const BoxLimits& l = box_limits();
  auto one = [](Held h, uint64_t value) { return nlohmann::json{{"held_by", held_name(h)}, {"limit", value}}; };
  return {{"cgroup", b.cgroup.empty() ? nlohmann::json(nullptr) : nlohmann::json(b.cgroup)},
          {"memory_bytes", one(b.memory, l.memory_bytes)},
          {"processes", one(b.processes, l.processes)},
          {"cpus", one(b.cpu, l.cpus)},
          {"disk_bytes", one(b.disk, l.disk_bytes)},
          {"disk_files", one(b.disk, l.disk_inodes)},
          {"complete", b.complete()},
          {"missing", b.missing}};
}

bool take_box_options(std::vector<char*>& args, std::string& error) {
  std::vector<char*> kept;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!std::strcmp(args[i], "--require-limits")) {
      box_limits_required() = true;
      continue;
    }
    const Numbered* option = nullptr;
    for (const Numbered& n : NUMBERED)
      if (!std::strcmp(args[i], n.name)) option = &n;
    if (!option) {
      kept.push_back(args[i]);
      continue;
    }
    long long value = 0;
    if (i + 1 >= args.size() || !parse_int(args[i + 1], value) || value < option->least || value > option->most) {
      error = std::string(option->name) + " takes a whole number from " + std::to_string(option->least) + " to " +
              std::to_string(option->most);
      return false;
    }
    option->set(box_limits(), value);
    ++i;
  }
  args = std::move(kept);
  return true;
}

}  // namespace bench
