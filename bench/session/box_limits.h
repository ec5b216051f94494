// What one box may use (memory, processes, CPU, disk), how this machine
// holds a box to it, and the cgroup that does so where there is one.
//
// Where the machine gives a cgroup (v2 with memory, pids and cpu, or v1
// through the cgroupfs as root), each box has one of its own: memory
// counts the box's pages, its tmpfs and the kernel's memory for it
// together. Where it does not, each process of the box gets rlimits
// instead. Either way the box's disk is one private tmpfs with a size and
// an inode count, mounted in a namespace of the box's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct BoxLimits {
  uint64_t memory_bytes = uint64_t(1) << 30;
  // Threads count: wine's processes have several each.
  uint32_t processes = 512;
  uint32_t cpus = 2;
  uint64_t disk_bytes = uint64_t(512) << 20;
  uint64_t disk_inodes = 32768;
  // CPU seconds of one process, where only rlimits hold the box.
  uint64_t cpu_seconds = 3600;
};

// The limits of every box this process makes; the command line sets them
// before the first box.
BoxLimits& box_limits();
// Whether a box may run only where every limit is held by a cgroup and
// the tmpfs (--require-limits).
bool& box_limits_required();
// "" when a box may start here; else why not, the bench's own refusal.
// Where a limit is not held and none is required, says so on stderr once.
std::string box_limits_refusal();

// Which limit a box reached.
enum class Reached { none, memory, processes, disk, cpu_time };
struct LimitReached {
  Reached what = Reached::none;
  std::string words;  // "1024 MiB of memory"
};

// How one kind of limit is held here.
enum class Held { cgroup, rlimit, tmpfs, job, no };

struct BoxBounds {
  std::string cgroup;  // "cgroup v2", "cgroup v1", or "" for none
  Held memory = Held::no, processes = Held::no, cpu = Held::no, disk = Held::tmpfs;
  // Why some limit is held by less than a cgroup, in words ("" when all are).
  std::string missing;
  bool complete() const { return missing.empty(); }
};

// Found once per process.
const BoxBounds& box_bounds();
// "memory, processes and CPU by cgroup v1, disk by a private tmpfs".
std::string bounds_words(const BoxBounds& b);
const char* held_name(Held h);

// One box's cgroup: made before the box starts, ended and removed with it.
class BoxCgroup {
 public:
  BoxCgroup() = default;
  ~BoxCgroup();
  BoxCgroup(const BoxCgroup&) = delete;
  BoxCgroup& operator=(const BoxCgroup&) = delete;

  // Makes it with `limits`; false (and nothing made) where the machine
  // gives none, so the box falls back to rlimits.
  bool make(const BoxLimits& limits);
  // The cgroup.procs files the box's first process writes itself into.
  const std::vector<std::string>& join() const { return procs_; }
  // The limit the box has reached, if any.
  LimitReached reached() const;
  // Ends every process left in it.
  void end();

 private:
  std::vector<std::string> dirs_;   // one a hierarchy
  std::vector<std::string> procs_;
  std::string memory_dir_, pids_dir_;
  int version_ = 0;
  BoxLimits limits_;
};

}  // namespace bench
