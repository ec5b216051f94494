// The table of routes and what the guard asks of each.
#include "view/route_table.h"

#include "view/page.h"
#include "view/routes.h"

namespace bench::view {

const std::vector<Route>& routes() {
  static const std::vector<Route> table = [] {
    std::vector<Route> t = {
        {"GET", "/", PAGE_FILE, page_route},
        {"GET", "/api/modules", READ, modules_route},
        {"GET", "/api/state", READ, state_route},
        {"POST", "/api/act", CHANGE, act_route},
        {"POST", "/api/cancel", CHANGE, cancel_route},
        {"GET", "/api/scenario", READ, scenario_route},
        // A scenario loaded into the page, read by the bench's own parser.
        {"POST", "/api/parse", CHANGE, parse_route},
        // Its steps run on the module, one batch a request.
        {"POST", "/api/play", CHANGE, play_route},
        // An expect frame step's reference, for the steps played after.
        {"POST", "/api/reference", CHANGE, reference_route},
        {"GET", "/api/saved", READ, saved_route},
        // A sound the gauge played, from its own file, for the page to play.
        {"GET", "/api/sound", READ, sound_route},
        {"GET", "/api/events", READ, events_route},
        // The module's checks, run beside it in the background.
        {"GET", "/api/checks", READ, checks_route},
        // What the session reached of the module, as gaugebench coverage says it.
        {"GET", "/api/coverage", READ, coverage_route},
        // The scenarios at hand, and one of them read for the panel.
        {"GET", "/api/scenarios", READ, scenarios_route},
        {"POST", "/api/scenario-file", CHANGE, scenario_file_route},
    };
    for (const PageScript& s : page_scripts())
      t.push_back({"GET", std::string(SCRIPT_PATH) + std::string(s.name), PAGE_FILE,
                   [text = s.text](Served&, const httplib::Request&, httplib::Response& res) { script_route(text, res); }});
    return t;
  }();
  return table;
}

Guard guard_for(const std::string& method, const std::string& path) {
  Guard g{true, changes_state(method)};
  const std::string as = method == "HEAD" ? "GET" : method;
  for (const Route& r : routes()) {
    if (r.path != path) continue;
    g.token = r.guard.token;
    if (as == r.method) g.origin = g.origin || r.guard.origin;
  }
  return g;
}

}  // namespace bench::view
