// The trace of a run: every host call, key event and variable write as
// JSON lines, each tagged with the scenario line that caused it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "checks/hosted/trace_words.h"
#include "child/hosted_gauge.h"
#include "host/host.h"

namespace bench {

class Tracer {
 public:
  // `tag` is the JSON member that starts each line, e.g. "\"line\":12";
  // empty for none.
  void set(const std::string& tag, uint32_t variable, double value);
  void named(const std::string& tag, const std::string& name, int32_t value);
  // The calls the host logged since the last flush, the sounds the gauge
  // played and stopped, and the named cells the module changed (all but
  // `written_by_step`, which the step set).
  void flush(HostedGauge& g, const std::string& tag, const std::string& written_by_step = "");
  // At most `most` records between takes (0: no limit); the rest are
  // only counted, so that a long step's calls do not swamp the reply.
  void set_limit(size_t most) { limit_ = most; }
  // Also a line of the icons' states ("icons": [[image, state], ...], -1
  // hidden) after each flush whose calls evaluated the gauge and changed
  // them: what a coverage of the run counts as shown.
  void keep_states(bool on) { states_ = on; }
  // Only the call lines a coverage counts, each once (run --coverage
  // without --trace): a long run's every update costs no line.
  void counted_only(bool on) { counted_ = on; }
  size_t omitted() const { return omitted_; }
  // What the host did until now is not traced: the bench's own probing.
  void pass_over(HostedGauge& g) {
    traced_ = g.host.calls().size();
    g.sounds.actions_since(sounds_seen_);
    if (states_) shown_ = icon_states(g);
  }
  // The host's log was cleared after a flush: the next calls start it.
  void calls_cleared() { traced_ = 0; }
  std::string take() {
    kept_ = omitted_ = 0;
    return std::move(out_);
  }
  bool empty() const { return out_.empty(); }

 private:
  void begin(const std::string& tag);
  static std::string icon_states(HostedGauge& g);
  bool room() {
    if (limit_ && kept_ >= limit_) return ++omitted_, false;
    return ++kept_, true;
  }
  std::string out_;
  size_t limit_ = 0, kept_ = 0, omitted_ = 0;
  size_t traced_ = 0;
  uint64_t sounds_seen_ = 0;
  bool states_ = false;
  bool counted_ = false;
  std::set<std::string> said_;  // the counted lines written, when counted only
  std::set<std::string> moves_said_;  // the set moves written, forgotten past a bound
  std::map<uint32_t, double> values_;  // each variable as the sets left it, when counted only
  std::string shown_;  // the icon states last written
  std::map<std::string, int32_t> cells_;
};

}  // namespace bench
