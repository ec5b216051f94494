// A gauge hosted in this process, driven as a host drives it.
#include "child/hosted_gauge.h"

#include <cstdio>

namespace bench {

bool HostedGauge::load(const std::string& path, std::string& error) {
  if (!host.load(path, error)) return false;
  sounds.attach(host);
  return true;
}

bool HostedGauge::open(const std::string& path) {
  std::string error;
  if (!load(path, error)) {
    std::fprintf(stderr, "gaugebench: %s\n", error.c_str());
    return false;
  }
  host.install();
  return true;
}

void HostedGauge::close() {
  if (host.loaded()) host.kill();
  host.unload();
}

const host::Frame& HostedGauge::draw() {
  if (host.header()->draw_routine) {
    host.draw();
    return host.last_drawn();
  }
  return host.frame();
}

}  // namespace bench
