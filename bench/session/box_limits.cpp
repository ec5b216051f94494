// The limits every box of this process gets, and their words.
#include "session/box_limits.h"

#include <cstdio>
#include <mutex>

namespace bench {

BoxLimits& box_limits() {
  static BoxLimits limits;
  return limits;
}

bool& box_limits_required() {
  static bool required = false;
  return required;
}

std::string box_limits_refusal() {
  const BoxBounds& b = box_bounds();
  if (b.complete()) return "";
  if (box_limits_required())
    return "--require-limits: this machine cannot hold every limit of the module's sandbox: " + b.missing +
           "; the bench ran nothing";
#ifndef _WIN32
  // Windows has its job object, which its docs give; Linux's rlimits are a
  // fallback worth a word.
  static std::once_flag said;
  std::call_once(said, [&] {
    std::fprintf(stderr, "gaugebench: %s (%s); --require-limits refuses to run so\n", b.missing.c_str(),
                 bounds_words(b).c_str());
  });
#endif
  return "";
}

const char* held_name(Held h) {
  switch (h) {
    case Held::cgroup: return "cgroup";
    case Held::rlimit: return "rlimit";
    case Held::tmpfs: return "tmpfs";
    case Held::job: return "job";
    case Held::no: break;
  }
  return "none";
}

std::string bounds_words(const BoxBounds& b) {
  auto by = [&](Held h) -> std::string {
    switch (h) {
      case Held::cgroup: return b.cgroup;
      case Held::rlimit: return "rlimits of each process";
      case Held::tmpfs: return "a private tmpfs";
      case Held::job: return "a job object";
      case Held::no: break;
    }
    return "nothing";
  };
  std::string w = "memory by " + by(b.memory) + ", processes by " + by(b.processes) + ", CPU by " + by(b.cpu) +
                  ", disk by " + by(b.disk);
  return w;
}

#ifdef _WIN32
// The child's job object holds its memory and lets it start no process;
// nothing holds its CPU or disk.
const BoxBounds& box_bounds() {
  static const BoxBounds b = [] {
    BoxBounds w;
    w.memory = w.processes = Held::job;
    w.cpu = w.disk = Held::no;
    w.missing = "on Windows a job object holds the module's memory and processes, but nothing its CPU or disk";
    return w;
  }();
  return b;
}
#endif

}  // namespace bench
