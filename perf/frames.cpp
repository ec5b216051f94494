// Frames per second of the bench's host stand-in over a 10,000-update
// scenario, against copying a frame of the same size as often.
#include <cstring>
#include <vector>

#include "child/hosted_gauge.h"
#include "frame_steps.h"
#include "host/wide_path.h"
#include "timing.h"

namespace perf {
namespace {

constexpr int UPDATES = 10000;
constexpr int ROUNDS_FRAMES = 3;

struct Scenario {
  const char* name;
  void (*step)(host::Host& h, int i);
  // Frames per copy at most. A small frame's fixed costs (the checked
  // calls, their log, the chain's checks) weigh more beside its copy.
  double goal;
};

using frame_steps::frost_step, frame_steps::hatch_step, frame_steps::switch_step, frame_steps::thrust_step;

// Seconds for one scenario run, and the frame's byte count.
bool run_bench(const std::string& path, const Scenario& sc, double& seconds, size_t& frame_bytes) {
  bench::HostedGauge s;
  if (!s.open(path)) return false;
  double t0 = now_ns();
  size_t bytes = 0;
  for (int i = 0; i < UPDATES; ++i) {
    sc.step(s.host, i);
    s.update();
    bytes = s.draw().bytes();
    // The stand-in keeps every call; a long run would otherwise time the log.
    s.host.clear_calls();
  }
  seconds = (now_ns() - t0) * 1e-9;
  frame_bytes = bytes;
  s.close();
  return true;
}

double run_copy(size_t bytes) {
  std::vector<uint8_t> source(bytes, 0x5a), target(bytes);
  double t0 = now_ns();
  for (int i = 0; i < UPDATES; ++i) {
    source[i % bytes] = uint8_t(i);
    std::memcpy(target.data(), source.data(), bytes);
    // Keeps each copy: the target counts as read.
    asm volatile("" : : "r"(target.data()) : "memory");
  }
  return (now_ns() - t0) * 1e-9;
}

}  // namespace

int frame_figures(const std::string& dir, const std::string& sound_dir) {
  SetDllDirectoryW(host::widen(sound_dir).c_str());
  const Scenario scenarios[] = {
      {"thrustlamp", thrust_step, 2.5},
      {"hatchlamp", hatch_step, 2.5},
      {"flipswitch", switch_step, 3.0},
      {"frostpane", frost_step, 2.5},
  };
  for (const Scenario& sc : scenarios) {
    std::string path = dir + "/" + sc.name + ".gau";
    double bench_s = 1e300, copy_s = 1e300;
    size_t bytes = 0;
    // A slow gauge gets fewer rounds, so the whole group stays quick.
    double spent = 0;
    int rounds = 0;
    for (int r = 0; r < ROUNDS_FRAMES && spent < 8.0; ++r) {
      double s = 0;
      if (!run_bench(path, sc, s, bytes)) return 1;
      bench_s = std::min(bench_s, s);
      spent += s;
      ++rounds;
      copy_s = std::min(copy_s, run_copy(bytes));
    }
    double bench_fps = UPDATES / bench_s, copy_fps = UPDATES / copy_s;
    row(std::string(sc.name) + " frames, 10,000 updates (" + std::to_string(bytes) + " B RGBA)",
        fmt("%.0f frames/s", bench_fps), fmt("%.0f copies/s", copy_fps), fmt("%.1fx", copy_fps / bench_fps),
        fmt("<= %gx", sc.goal),
        std::string(copy_fps / bench_fps <= sc.goal ? "met" : "**missed**") + ", best of " + std::to_string(rounds));
  }
  return 0;
}

}  // namespace perf
