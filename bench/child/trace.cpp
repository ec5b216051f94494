// The trace of a run as JSON lines.
#include "child/trace.h"

#include "checks/hosted/check_reach.h"


namespace bench {
namespace {

constexpr size_t MOVES_REMEMBERED = 4096;  // some 300 KB

}  // namespace

void Tracer::begin(const std::string& tag) { out_ += tag.empty() ? "{" : "{" + tag + ","; }

void Tracer::set(const std::string& tag, uint32_t variable, double value) {
  if (counted_) {
    // Each move once, with where it came from: the order of the lines
    // that are left out no longer says it.
    double& last = values_[variable];
    std::string from = json_number(last), to = json_number(value);
    last = value;
    // A clock's tick is a new move each time: past the bound the moves
    // said are forgotten, which costs a line said again, not the memory.
    if (moves_said_.size() >= MOVES_REMEMBERED) moves_said_.clear();
    if (!moves_said_.insert(std::to_string(variable) + ":" + from + ":" + to).second) return;
    begin(tag);
    out_ += "\"set\":" + std::to_string(variable) + ",\"value\":" + to + ",\"from\":" + from + "}\n";
    return;
  }
  begin(tag);
  out_ += "\"set\":" + std::to_string(variable) + ",\"value\":" + json_number(value) + "}\n";
}

void Tracer::named(const std::string& tag, const std::string& name, int32_t value) {
  begin(tag);
  out_ += "\"named\":" + json_string(name) + ",\"value\":" + std::to_string(value) + ",\"by\":\"scenario\"}\n";
  // Remembered so that the next flush() does not report the scenario's own write as one by the
  // module.
  cells_[name] = value;
}

std::string Tracer::icon_states(HostedGauge& g) {
  std::string out;
  for (const host::ElementView& v : g.host.elements())
    if (v.element->element_kind == ICON_ELEMENT_KIND)
      out += std::string(out.empty() ? "" : ",") + "[" + std::to_string(v.element->image_id) + "," +
             std::to_string(v.hidden ? -1 : v.state) + "]";
  return out;
}

namespace {

// A call after which the host takes the icons' states anew.
bool evaluates(const host::Call& c) {
  if (c.op) return false;
  if (c.name == "event_routine") return c.args.size() >= 2 && c.args[1] == SERVICE_EVALUATE;
  return c.name == "state_routine" || c.name == "gauge_update" || c.name == "gauge_draw";
}

// What tells one counted call from another, in few words: the refreshes
// and services of every update are told apart without their JSON.
std::string counted_key(const host::Call& c) {
  if (c.name == "variable_refresh") return "r" + std::to_string(c.number) + (c.named ? *c.named : "");
  if (c.name == "event_routine") return "e" + std::to_string(c.args.size() >= 2 ? c.args[1] : 0);
  std::string key = c.name + host::call_words(c);
  for (uint32_t a : c.args) key += "," + std::to_string(a);
  return key;
}

}  // namespace

void Tracer::flush(HostedGauge& g, const std::string& tag, const std::string& written_by_step) {
  const host::Host& h = g.host;
  if (traced_ > h.calls().size()) traced_ = 0;  // the log was cleared
  bool evaluated = false;
  for (; traced_ < h.calls().size(); ++traced_) {
    const host::Call& c = h.calls()[traced_];
    if (states_ && !evaluated) evaluated = evaluates(c);
    if (counted_ && c.name == "key_event_trigger") {
      // Said once, below.
    } else if (counted_ && (!coverage_counts(c) || !said_.insert(counted_key(c)).second)) {
      // Not counted, or counted already.
    } else if (room()) {
      begin(tag);
      out_ += std::string("\"") + (c.op ? "op" : "routine") + "\":" + json_string(c.name) + ",\"args\":[";
      for (size_t i = 0; i < c.args.size(); ++i) out_ += (i ? "," : "") + std::to_string(c.args[i]);
      out_ += "]";
      std::string words = host::call_words(c);
      if (!words.empty()) out_ += ",\"words\":" + json_string(words);
      out_ += "}\n";
    }
    // Key events count whatever the limit: the page keeps their totals.
    if (c.name == "key_event_trigger" && c.args.size() == 2 &&
        (!counted_ || said_.insert("key:" + std::to_string(c.args[0]) + ":" + std::to_string(c.args[1])).second)) {
      begin(tag);
      out_ += "\"key\":" + std::to_string(c.args[0]) + ",\"parameter\":" + std::to_string(c.args[1]) + "}\n";
    }
  }
  // A gauge that has not been evaluated shows nothing yet.
  if (evaluated) {
    std::string now = icon_states(g);
    if (now != shown_) {
      begin(tag);
      out_ += "\"icons\":[" + now + "]}\n";
      shown_ = std::move(now);
    }
  }
  for (const SoundAction& a : g.sounds.actions_since(sounds_seen_)) {
    if (!room()) continue;
    begin(tag);
    out_ += "\"sound\":{\"resource\":" + json_string(a.resource) + ",\"action\":\"" +
            (a.kind == SoundAction::stop ? "stop\"" : a.kind == SoundAction::loop ? "play\",\"loop\":true" : "play\"") +
            "}}\n";
  }
  // Writes the module made into named variables show as changed cells.
  for (const std::string& name : h.named_names()) {
    int32_t v = const_cast<host::Host&>(h).named(name);
    auto it = cells_.find(name);
    if (it == cells_.end() || it->second != v) {
      if (name != written_by_step) {
        begin(tag);
        out_ += "\"named\":" + json_string(name) + ",\"value\":" + std::to_string(v) + ",\"by\":\"module\"}\n";
      }
      cells_[name] = v;
    }
  }
}

}  // namespace bench
