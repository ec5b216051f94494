// The page's stream of messages: each new state, with the log since and the frame when it changed.
#include <chrono>
#include <memory>

#include "modfile/little_endian.h"
#include "view/answers.h"
#include "view/routes.h"

namespace bench::view {
namespace {

using nlohmann::json;

// One message of the stream: its length and its frame's as 32-bit
// little-endian words, the JSON, then the frame's bytes as they stand (raw
// RGBA or a PNG). A frame of a megabyte goes as it is, with no base64 and
// no text parser on the page's side.
std::string message_head(const Snapshot& s, bool with_frame, const json& log, const char* format) {
  json m = {{"seq", s.seq},         {"state", s.state}, {"stopped", s.stopped},
            {"running", s.running}, {"tick", s.tick},   {"lines", s.lines},
            {"log", log},           {"log_end", s.log_end}, {"reload", s.reload}, {"progress", s.progress},
            {"crashed", s.crashed}, {"lines_dropped", s.lines_dropped}};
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

void events_route(Served& served, const httplib::Request& req, httplib::Response& res) {
  LiveGauge* g = gauge_of(served, req, res);
  if (!g) return;
  std::string page = req.get_param_value("page"), why;
  int status = 0;
  if (!page_id_shape(page)) {
    answer(res, 400, "an event stream names its page by ?page= with up to 64 letters, digits and '-'");
    return;
  }
  if (!served.streams.open(page, status, why)) {
    answer(res, status, why);
    return;
  }
  const char* format = served.options.png_frames ? "png" : "rgba";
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
      [&streams = served.streams, page](bool) { streams.close(page); });
}

}  // namespace bench::view
