// The page's HTTP server: loopback only, the token, the Host check, the event streams.
#include "view/server.h"

#include <chrono>
#include <thread>

#include "modfile/little_endian.h"
#include "view/deadline_server.h"
#include "view/module_sound.h"
#include "view/page.h"
#include "view/request_guard.h"
#include "view/scenario_requests.h"
#include "view/stream_limits.h"

namespace bench::view {
namespace {

using nlohmann::json;

constexpr size_t MAX_BODY = 65536;  // a scenario loaded into the page
constexpr auto CLOCK_PERIOD = std::chrono::nanoseconds(1000000000 / 18);

void answer(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
}

void answer_json(httplib::Response& res, const json& j) {
  res.set_content(j.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// An action's {"ok", "error"}, with `refused` as the status when not ok.
void answer_outcome(httplib::Response& res, const json& r, int refused) {
  if (!r["ok"]) res.status = refused;
  answer_json(res, r);
}

// One message of the stream: its length and its frame's as 32-bit
// little-endian words, the JSON, then the frame's bytes as they stand (raw
// RGBA or a PNG). A frame of a megabyte goes as it is, with no base64 and
// no text parser on the page's side.
std::string message_head(const Snapshot& s, bool with_frame, const json& log, const char* format) {
  json m = {{"seq", s.seq},         {"state", s.state}, {"stopped", s.stopped},
            {"running", s.running}, {"tick", s.tick},   {"lines", s.lines},
            {"log", log},           {"log_end", s.log_end}, {"reload", s.reload}, {"progress", s.progress}};
  if (with_frame)
    m["frame"] = {{"seq", s.frame_seq}, {"width", s.width}, {"height", s.height}, {"format", format}};
  std::string text = m.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string out;
  out.reserve(8 + text.size());
  modfile::append_le32(out, uint32_t(text.size()));
  modfile::append_le32(out, uint32_t(with_frame ? s.frame->size() : 0));
  return out + text;
}

}  // namespace

bool serve(std::vector<std::unique_ptr<LiveGauge>>& gauges, const ServerOptions& o,
           void (*on_ready)(const std::string& url), std::string& error) {
  DeadlineServer server;
  std::string own_host;  // set once bound
  StreamLimits streams;

  server.set_payload_max_length(MAX_BODY);
  server.set_keep_alive_max_count(1000);
  // An idle connection holds a thread too: a page's next request comes
  // sooner than this, or on a new connection.
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(2, 0);
  server.set_write_timeout(5, 0);
  server.set_default_headers(guard_headers());
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    std::string why;
    if (!admitted(req, own_host, o.token, why)) {
      answer(res, 403, why);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    answer(res, 400, "the request could not be handled");
  });

  // The module a request names by its number in ?m=.
  auto gauge_of = [&](const httplib::Request& req, httplib::Response& res) -> LiveGauge* {
    std::string m = req.has_param("m") ? req.get_param_value("m") : "0";
    char* end = nullptr;
    long i = std::strtol(m.c_str(), &end, 10);
    if (m.empty() || *end || i < 0 || size_t(i) >= gauges.size()) {
      answer(res, 404, "no module number '" + m + "'");
      return nullptr;
    }
    return gauges[size_t(i)].get();
  };

  const std::string page_html = page();
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(page_html, "text/html; charset=utf-8");
  });
  server.Get("/api/modules", [&](const httplib::Request&, httplib::Response& res) {
    json list = json::array();
    for (size_t i = 0; i < gauges.size(); ++i) {
      auto [name, stopped] = gauges[i]->name_and_stop();
      list.push_back({{"index", i}, {"path", gauges[i]->path()}, {"name", name}, {"stopped", stopped}});
    }
    answer_json(res, list);
  });
  server.Get("/api/state", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    Snapshot s = g->wait(0, std::chrono::milliseconds(0));
    answer_json(res, {{"state", s.state}, {"stopped", s.stopped}, {"running", s.running}, {"tick", s.tick},
                      {"lines", s.lines}});
  });
  server.Post("/api/act", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    std::string action = req.body;
    while (!action.empty() && (action.back() == '\n' || action.back() == '\r')) action.pop_back();
    if (action.size() > 200 || action.find_first_of("\r\n") != std::string::npos ||
        action.find('\0') != std::string::npos) {
      answer(res, 400, "an action is one line of at most 200 characters");
      return;
    }
    json r = g->act(action);
    answer_outcome(res, r, 422);
  });
  server.Post("/api/cancel", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    json r = g->cancel();
    answer_outcome(res, r, 409);
  });
  server.Get("/api/scenario", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    res.set_header("Content-Disposition", "attachment; filename=\"" + g->saved_stem() + ".scn\"");
    res.set_content(g->scenario(req.get_param_value("expect") == "1"), "text/plain; charset=utf-8");
  });
  // A scenario loaded into the page, read by the bench's own parser.
  server.Post("/api/parse", [&](const httplib::Request& req, httplib::Response& res) {
    json r = parse_for_page(req.body);
    answer_outcome(res, r, 422);
  });
  // Its steps run on the module, one batch a request.
  server.Post("/api/play", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    std::vector<std::string> lines;
    std::string why;
    if (!step_lines(req.body, lines, why)) {
      answer(res, 400, why);
      return;
    }
    json r = g->play(lines);
    answer_outcome(res, r, 422);
  });
  // An expect frame step's reference, for the steps played after.
  server.Post("/api/reference", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    json r = g->keep_reference(req.get_param_value("name"), std::vector<uint8_t>(req.body.begin(), req.body.end()));
    answer_outcome(res, r, 422);
  });
  server.Get("/api/saved", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    std::vector<std::pair<int, int>> pixels;
    std::string why;
    if (!pixel_list(req.get_param_value("pixels"), pixels, why)) {
      answer(res, 400, why);
      return;
    }
    json r = g->saved(req.get_param_value("expect") == "1", pixels, req.get_param_value("frame") == "1");
    if (r.contains("error")) res.status = 422;
    res.set_header("Cache-Control", "no-store");
    answer_json(res, r);
  });
  // A sound the gauge played, from its own file, for the page to play.
  server.Get("/api/sound", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    std::vector<uint8_t> wav;
    std::string why;
    if (!module_sound(g->path(), req.get_param_value("name"), wav, why)) {
      answer(res, 404, why);
      return;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string(wav.begin(), wav.end()), "audio/wav");
  });
  server.Get("/api/events", [&](const httplib::Request& req, httplib::Response& res) {
    LiveGauge* g = gauge_of(req, res);
    if (!g) return;
    std::string page = req.get_param_value("page"), why;
    int status = 0;
    if (!page_id_shape(page)) {
      answer(res, 400, "an event stream names its page by ?page= with up to 64 letters, digits and '-'");
      return;
    }
    if (!streams.open(page, status, why)) {
      answer(res, status, why);
      return;
    }
    const char* format = o.png_frames ? "png" : "rgba";
    struct Cursor {
      uint64_t seq = 0, frame_seq = 0, log = 0;
      bool first = true;
    };
    auto cursor = std::make_shared<Cursor>();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "application/octet-stream",
        [g, cursor, format](size_t, httplib::DataSink& sink) {
          Snapshot s = g->wait(cursor->seq, std::chrono::seconds(2));
          if (!sink.is_writable()) return false;
          if (s.seq == cursor->seq) {
            static const char keep[8] = {};  // an empty message, which finds a closed page
            return sink.write(keep, sizeof keep);
          }
          // A new page gets the last part of the log only.
          if (cursor->first && s.log_end > 200) cursor->log = s.log_end - 200;
          json log = g->log_since(cursor->log);
          bool with_frame = s.frame_seq != cursor->frame_seq;
          std::string head = message_head(s, with_frame, log, format);
          cursor->seq = s.seq;
          cursor->frame_seq = s.frame_seq;
          cursor->first = false;
          return sink.write(head.data(), head.size()) && (!with_frame || s.frame->empty() || sink.write(s.frame->data(), s.frame->size()));
        },
        [&streams, page](bool) { streams.close(page); });
  });

  int port = o.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      error = "cannot listen on 127.0.0.1";
      return false;
    }
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + "; is the port in use?";
    return false;
  }
  own_host = "127.0.0.1:" + std::to_string(port);

  static ClockWake wake;  // the detached clock thread's, for the life of the process
  for (auto& g : gauges) g->set_clock_wake(&wake);
  std::thread clock([&gauges] {
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      uint64_t seen = wake.generation();
      bool any = false;
      for (auto& g : gauges) any = any || g->running();
      if (!any) {
        wake.wait(seen);
        next = std::chrono::steady_clock::now();
        continue;
      }
      next += CLOCK_PERIOD;
      // After a stall the clock goes on from now rather than catching up.
      if (std::chrono::steady_clock::now() > next + CLOCK_PERIOD) next = std::chrono::steady_clock::now();
      std::this_thread::sleep_until(next);
      for (auto& g : gauges) g->clock_step();
    }
  });
  clock.detach();

  on_ready("http://" + own_host + "/?token=" + o.token);
  if (!server.listen_after_bind()) {
    error = "the server on " + own_host + " stopped";
    return false;
  }
  return true;
}

}  // namespace bench::view
