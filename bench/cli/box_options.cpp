// --no-sandbox and the box's limits: tables of options taken wherever
// they stand on the command line.
#include "cli/box_options.h"

#include "cli/options.h"
#include "session/box_limits.h"
#include "session/child_program.h"

namespace bench {
namespace {

// Declares the command-line options that bound the sandbox or turn it off, and reports the limits
// in force. The options write straight into the shared settings that box_limits() returns, and
// limits_json reads the same settings back, so the options have to be taken before the report is
// made. One table serves both parsing and help.
constexpr const char* TAKES = "{flag} takes a whole number from {least} to {most}";
// Holds the defaults, untouched by any option, so the help can go on naming them. It must stay
// above BOX_OPTIONS, which reads it while being initialised.
const BoxLimits STANDARD;

// A limit of the box, in MiB or a count: `standard` unless given.
Option limit(const char* flag, const char* value, const char* help, long long least, long long most, uint64_t standard,
             void (*set)(BoxLimits&, long long)) {
  // The bounds are only passed along here; take itself stores the number without checking it.
  return {.flag = flag, .value = value, .help = help, .number = true, .least = least, .most = most,
          .default_words = std::to_string(standard), .bad = TAKES, .missing = TAKES,
          .take = [set](const std::string&, long long v) { return set(box_limits(), v), GO_ON; }};
}

const Options BOX_OPTIONS = {
    limit("--box-memory", "MIB", "memory of the module's processes, tmpfs and kernel\nmemory together", 64, 1 << 20,
          STANDARD.memory_bytes >> 20, [](BoxLimits& l, long long v) { l.memory_bytes = uint64_t(v) << 20; }),
    limit("--box-processes", "N", "processes and threads", 32, 1 << 20, STANDARD.processes,
          [](BoxLimits& l, long long v) { l.processes = uint32_t(v); }),
    limit("--box-cpus", "N", "cores' worth of CPU time", 1, 1024, STANDARD.cpus,
          [](BoxLimits& l, long long v) { l.cpus = uint32_t(v); }),
    limit("--box-disk", "MIB", "what it may write, in bytes ({bounds}),\nand in files: 64 for every MiB", 16, 1 << 20,
          STANDARD.disk_bytes >> 20,
          [](BoxLimits& l, long long v) {
            // Widened before the shift, as the largest value, 1048576 MiB, is 2 to the 40th bytes.
            // The file count follows the same number: 16 MiB gives 16777216 bytes and 1024 files.
            l.disk_bytes = uint64_t(v) << 20;
            l.disk_inodes = uint64_t(v) * 64;
          }),
    {.flag = "--require-limits", .help = "refuse to run a module where the machine cannot hold a limit",
     .take = [](const std::string&, long long) { return box_limits_required() = true, GO_ON; }},
};

// Told apart from the limits first, so that it is never a limit's value.
const Options SANDBOX_OPTION = {
    {.flag = "--no-sandbox", .take = [](const std::string&, long long) { return sandbox_off(), GO_ON; }}};

}  // namespace

std::string box_options_help() {
  return "Every sandbox is bounded by the kernel; these, given anywhere, change its limits:\n" +
         options_help(BOX_OPTIONS, 23);
}

// Gives null when the sandbox is off. Otherwise each limit is paired with what holds it; bytes and
// files on disk share one holder, b.disk.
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

// If the first table fails, the second is not tried, and error keeps the first message.
bool take_box_options(std::vector<char*>& args, std::string& error) {
  return take_options_anywhere(SANDBOX_OPTION, args, error) && take_options_anywhere(BOX_OPTIONS, args, error);
}

}  // namespace bench
