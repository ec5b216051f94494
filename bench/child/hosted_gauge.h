// A gauge hosted in this process: loaded, installed, stepped, and killed
// at the end, as a host would drive it.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace bench {

struct HostedGauge {
  host::Host host;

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
