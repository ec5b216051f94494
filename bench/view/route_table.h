// The routes of the page's server, each with its method, path, handler and
// what the request guard asks of it: the one place that says what routes exist.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/deadline_server.h"
#include "view/live_gauge.h"
#include "view/request_guard.h"
#include "view/server.h"
#include "view/stream_limits.h"

namespace bench::view {

// What the handlers work on, for the life of the server.
struct Served {
  Served(std::vector<std::unique_ptr<LiveGauge>>& g, const ServerOptions& o) : gauges(g), options(o) {}
  std::vector<std::unique_ptr<LiveGauge>>& gauges;
  const ServerOptions& options;
  StreamLimits streams;
};

using Handler = std::function<void(Served&, const httplib::Request&, httplib::Response&)>;

struct Route {
  const char* method;  // "GET" or "POST"
  std::string path;
  Guard guard;
  Handler handle;
};

// Every route: the page, each of its script files, and the API.
const std::vector<Route>& routes();

// What the guard asks of `method` on `path`. The token is a path's own
// (the page's needs none, whatever the method); a path of no route needs
// the token, and every state change its Origin.
Guard guard_for(const std::string& method, const std::string& path);

}  // namespace bench::view
