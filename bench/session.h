// A gauge driven by the bench: loaded, installed, stepped, and killed at
// the end, as a host would drive it.
#pragma once

#include <string>
#include <vector>

#include "host.h"

namespace bench {

struct Session {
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

// Parses the text of a host variable value: a number, nan, inf or -inf.
bool parse_value(const std::string& text, double& out);
bool parse_int(const std::string& text, long long& out);

}  // namespace bench
