// gaugeperf GROUP MODULE_DIR [GAUGESOUND_DIR]: prints one group of figures
// as markdown table rows. Each group runs in a process of its own, so no
// module carries state from one group into the next.
#include <cstring>

#include "modfile/file_io.h"
#include "timing.h"

int main(int argc_given, char** argv_given) {
  // Paths in UTF-8, as the host and the bench take them, whatever the code page.
  modfile::ProgramArguments arguments(argc_given, argv_given);
  int argc = arguments.argc();
  char** argv = arguments.argv();
  if (argc < 3) {
    std::fprintf(stderr, "usage: gaugeperf calls|sound|size|frames MODULE_DIR [GAUGESOUND_DIR]\n");
    return 2;
  }
  std::string group = argv[1], dir = argv[2], sound_dir = argc > 3 ? argv[3] : dir;
  // One core, the one it starts on: the figures should not wander between
  // processors, and two runs at once should not share one.
  SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << (GetCurrentProcessorNumber() % 32));
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  // A processor that has idled runs slow for a while: the first figure of a
  // group would pay for it.
  for (double end = perf::now_ns() + 300e6; perf::now_ns() < end;) {
  }
  if (group == "calls") return perf::calls_figures(dir, sound_dir);
  if (group == "sound") return perf::sound_figures(dir);
  if (group == "size") return perf::size_figures(dir);
  if (group == "frames") return perf::frame_figures(dir, sound_dir);
  std::fprintf(stderr, "gaugeperf: unknown group '%s'\n", group.c_str());
  return 2;
}
