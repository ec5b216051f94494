// The handlers of the page, its scripts and the API on the modules.
#include "view/routes.h"

#include <cstdlib>

#include "modfile/file_io.h"
#include <utility>

#include "view/answers.h"
#include "view/module_sound.h"
#include "view/page.h"
#include "view/scenario_files.h"
#include "view/scenario_requests.h"

namespace bench::view {

using nlohmann::json;

// Answers the page's requests: the page and its scripts from text built into the bench, the rest
// by asking a LiveGauge or reading files near its module. A handler for one module starts with
// gauge_of, which takes m as a whole number, 0 when absent. For 12x, -1 or a number past the end
// it writes the 404 itself and returns null, so the caller must return at once and leave the
// response alone. Input is checked before it reaches the gauge.
LiveGauge* gauge_of(Served& s, const httplib::Request& req, httplib::Response& res) {
  std::string m = req.has_param("m") ? req.get_param_value("m") : "0";
  char* end = nullptr;
  long i = std::strtol(m.c_str(), &end, 10);
  if (m.empty() || *end || i < 0 || size_t(i) >= s.gauges.size()) {
    answer(res, 404, "no module number '" + m + "'");
    return nullptr;
  }
  return s.gauges[size_t(i)].get();
}

void page_route(Served&, const httplib::Request&, httplib::Response& res) {
  // Built at the first request and reused after; a local static is initialized once even when
  // several threads arrive together.
  static const std::string html = page();
  res.set_header("Cache-Control", "no-store");
  res.set_content(html, "text/html; charset=utf-8");
}

void script_route(std::string_view text, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  // The response gets a string of its own, since text is only a view.
  res.set_content(std::string(text), "text/javascript; charset=utf-8");
}

void modules_route(Served& s, const httplib::Request&, httplib::Response& res) {
  json list = json::array();
  for (size_t i = 0; i < s.gauges.size(); ++i) {
    auto [name, stopped] = s.gauges[i]->name_and_stop();
    // The index is the number that the other routes take as m.
    list.push_back({{"index", i}, {"path", s.gauges[i]->path()}, {"name", name}, {"stopped", stopped},
                    {"checks", s.gauges[i]->checks().count()}});
  }
  answer_json(res, list);
}

void checks_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  answer_json(res, g->checks().result());
}

void coverage_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  json r = g->coverage();
  // An answer with an error is still sent as JSON; 422 marks it for the page.
  if (r.contains("error")) res.status = 422;
  res.set_header("Cache-Control", "no-store");
  answer_json(res, r);
}

void scenarios_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  answer_json(res, scenario_list(scenarios_for(g->path(), s.options.scenario)));
}

// One of the listed scenarios read by the parser, as /api/parse answers,
// with the references of its expect frame steps kept from its folder:
// "kept" names them. The page names a file by its place in the list only.
void scenario_file_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  // The list is built anew for each request, so i matches the one the page was shown only while
  // the same files are found in the same order.
  std::vector<ScenarioFile> files = scenarios_for(g->path(), s.options.scenario);
  char* end = nullptr;
  std::string i = req.get_param_value("i");
  unsigned long n = std::strtoul(i.c_str(), &end, 10);
  // strtoul accepts a minus sign: -1 wraps to the largest value and is refused by the comparison
  // with the list's size.
  if (i.empty() || *end || n >= files.size()) {
    answer(res, 404, "no scenario number '" + i.substr(0, 20) + "' beside this module");
    return;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  // An empty why at this point is taken to mean that the read went through and the size was at
  // fault.
  if (!modfile::read_file(files[n].path, bytes, why) || bytes.size() > 65536) {
    answer(res, 422, why.empty() ? "larger than the 64 KiB the page takes" : why);
    return;
  }
  json r = parse_for_page(std::string(bytes.begin(), bytes.end()));
  r["name"] = scenario_list(files)[n]["name"];
  r["kept"] = json::array();
  // The separator stays on: /p/a.scn gives /p/. With no separator, npos + 1 is 0 and the folder is
  // empty.
  std::string folder = files[n].path.substr(0, files[n].path.find_last_of("/\\") + 1);
  // The default empty array lets an answer without steps, such as a parse error, pass through with
  // an empty kept.
  for (const json& step : r.value("steps", json::array())) {
    std::string ref = step.value("frame_file", "");
    std::vector<uint8_t> png;
    std::string unused;
    // A name in the scenario's own folder only.
    if (ref.empty() || ref.find_first_of("/\\") != std::string::npos || ref[0] == '.') continue;
    // A reference that cannot be read or kept does not fail the request; it is just absent from
    // kept, while the steps are still answered.
    if (modfile::read_file(folder + ref, png, unused) && g->keep_reference(ref, png).value("ok", false))
      r["kept"].push_back(ref);
  }
  answer_outcome(res, r, 422);
}

void parse_route(Served&, const httplib::Request& req, httplib::Response& res) {
  answer_outcome(res, parse_for_page(req.body), 422);
}

void state_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  Snapshot now = g->wait(0, std::chrono::milliseconds(0));
  answer_json(res, {{"state", now.state}, {"stopped", now.stopped}, {"running", now.running}, {"tick", now.tick},
                    {"lines", now.lines}});
}

void act_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  std::string action = req.body;
  while (!action.empty() && (action.back() == '\n' || action.back() == '\r')) action.pop_back();
  // Line ends at the tail are already gone, so an action sent with a closing newline passes, and
  // the 200 characters count without it. A line break or null byte left inside means more than one
  // plain line, and gets a 400.
  if (action.size() > 200 || action.find_first_of("\r\n") != std::string::npos ||
      action.find('\0') != std::string::npos) {
    answer(res, 400, "an action is one line of at most 200 characters");
    return;
  }
  answer_outcome(res, g->act(action), 422);
}

void cancel_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  answer_outcome(res, g->cancel(), 409);
}

void scenario_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  res.set_header("Content-Disposition", "attachment; filename=\"" + g->saved_stem() + ".scn\"");
  // Only the exact value 1 turns expect on; an absent or different value counts as off.
  res.set_content(g->scenario(req.get_param_value("expect") == "1"), "text/plain; charset=utf-8");
}

void play_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  std::vector<std::string> lines;
  std::string why;
  // Lines that cannot be read get a 400 before the gauge is asked; 422 is kept for what play
  // itself answers.
  if (!step_lines(req.body, lines, why)) {
    answer(res, 400, why);
    return;
  }
  answer_outcome(res, g->play(lines), 422);
}

void reference_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  // The body is the raw file, not a form, so the server's limit of 65536 bytes on a body bounds
  // the reference too.
  json r = g->keep_reference(req.get_param_value("name"), std::vector<uint8_t>(req.body.begin(), req.body.end()));
  answer_outcome(res, r, 422);
}

void saved_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  std::vector<std::pair<int, int>> pixels;
  std::string why;
  // The pixel list is parsed first, so that a malformed one is refused with 400 and saved is not
  // called.
  if (!pixel_list(req.get_param_value("pixels"), pixels, why)) {
    answer(res, 400, why);
    return;
  }
  json r = g->saved(req.get_param_value("expect") == "1", pixels, req.get_param_value("frame") == "1");
  if (r.contains("error")) res.status = 422;
  res.set_header("Cache-Control", "no-store");
  answer_json(res, r);
}

void sound_route(Served& s, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(s, req, res);
  if (!g) return;
  std::vector<uint8_t> wav;
  std::string why;
  // The request chooses only the resource's name; the file is the gauge's own path.
  if (!module_sound(g->path(), req.get_param_value("name"), wav, why)) {
    answer(res, 404, why);
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_content(std::string(wav.begin(), wav.end()), "audio/wav");
}

}  // namespace bench::view
