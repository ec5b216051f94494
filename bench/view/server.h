// The page's HTTP server: on 127.0.0.1 only, answering only requests that
// name it in their Host header and carry the run's token.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "view/live_gauge.h"

namespace bench::view {

struct ServerOptions {
  int port = 0;  // 0: any free port
  int port_tried = 0;  // with port 0: tried first (the last run's), else any
  std::string token;
  bool png_frames = false;  // else raw RGBA
  std::string scenario;     // --scenario's file, played again on the page after each reload
};

// Binds, then serves until the process ends. `on_ready` gets the page's
// address and port once the port is bound. False with the reason when it cannot bind.
bool serve(std::vector<std::unique_ptr<LiveGauge>>& gauges, const ServerOptions& o,
           void (*on_ready)(const std::string& url, int port), std::string& error);

}  // namespace bench::view
