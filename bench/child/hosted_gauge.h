// A gauge hosted in this process: loaded, installed, stepped, and killed
// at the end, as a host would drive it.
#pragma once

#include <string>
#include <vector>

#include "checks/hosted/sound_watch.h"
#include "host/host.h"

namespace bench {

// What the expect sound steps have heard: the sounds of the steps since the
// last of them. The gauge's, not a runner's: a page plays a scenario one
// request a step, and the window spans them.
struct SoundWindow {
  std::vector<SoundAction> heard;
  uint64_t seen = 0;
  bool expected = false;  // the steps that follow start a new window
};

struct HostedGauge {
  SoundWatch sounds;  // before the host: it outlives the module's unload
  host::Host host;
  SoundWindow sound_window;

  // Loads, with the bench's sound device in place of DirectSound.
  bool load(const std::string& path, std::string& error);
  // Loads and installs; false with the error printed.
  bool open(const std::string& path);
  // Kills and unloads.
  void close();
  // The host's lifecycle calls, for either header version.
  void install() { host.install(); }
  void kill() { host.kill(); }
  void update() { host.update(); }
  // What the host would draw now: through the gauge's draw routine where
  // it has one.
  const host::Frame& draw();
};

}  // namespace bench
