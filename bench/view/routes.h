// The handlers of the page's server, one a route; routes() in route_table.h lists them.
#pragma once

#include <string_view>

#include "view/route_table.h"

namespace bench::view {

// The page and one of its script files.
void page_route(Served&, const httplib::Request&, httplib::Response&);
void script_route(std::string_view text, httplib::Response& res);

// The module list, and a scenario read by the bench's parser.
void modules_route(Served&, const httplib::Request&, httplib::Response&);
void parse_route(Served&, const httplib::Request&, httplib::Response&);

// The module a request names by its number in ?m=; null, answered with a
// 404, when there is none.
LiveGauge* gauge_of(Served& s, const httplib::Request& req, httplib::Response& res);

// On the module named by ?m=.
void state_route(Served&, const httplib::Request&, httplib::Response&);
void act_route(Served&, const httplib::Request&, httplib::Response&);
void cancel_route(Served&, const httplib::Request&, httplib::Response&);
void scenario_route(Served&, const httplib::Request&, httplib::Response&);
void play_route(Served&, const httplib::Request&, httplib::Response&);
void reference_route(Served&, const httplib::Request&, httplib::Response&);
void saved_route(Served&, const httplib::Request&, httplib::Response&);
void sound_route(Served&, const httplib::Request&, httplib::Response&);
void events_route(Served&, const httplib::Request&, httplib::Response&);
void checks_route(Served&, const httplib::Request&, httplib::Response&);
void coverage_route(Served&, const httplib::Request&, httplib::Response&);
// The scenarios beside the module and in its gauges/ folder, and one read.
void scenarios_route(Served&, const httplib::Request&, httplib::Response&);
void scenario_file_route(Served&, const httplib::Request&, httplib::Response&);

}  // namespace bench::view
