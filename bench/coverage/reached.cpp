// A run's trace read for what it reached, and coverages merged.
#include "coverage/reached.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>


namespace bench {
namespace {

using nlohmann::json;

// The order that crossings are sorted and searched by. above plays no part, since it is the next
// double after below.
bool before(const Crossing& a, const Crossing& b) {
  return a.variable != b.variable ? a.variable < b.variable : a.below < b.below;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(uint8_t(c)));
  return s;
}

// The number after `lead` in the host's words of a call, as in
// "handler of area 2 (left press at 3,4)".
bool number_after(const std::string& words, const char* lead, long long& out) {
  // rfind from position 0 matches only at the start, so a lead found further on in the words does
  // not count.
  if (words.rfind(lead, 0) != 0) return false;
  return std::sscanf(words.c_str() + std::char_traits<char>::length(lead), "%lld", &out) == 1;
}

// The quoted name in `variable_init_by_name "NAME"`.
bool quoted_after(const std::string& words, const char* lead, std::string& out) {
  std::string l = std::string(lead) + " \"";
  // The length test keeps the opening quote from passing as the closing one: words that stop right
  // after it also end in a quote. An empty name between two quotes does pass, and the caller drops
  // it.
  if (words.rfind(l, 0) != 0 || words.size() < l.size() + 1 || words.back() != '"') return false;
  out = words.substr(l.size(), words.size() - l.size() - 1);
  return true;
}

// Anything but an integer gives 0, and a negative one wraps to 32 bits, so -1 becomes 4294967295.
uint32_t whole(const json& v) { return v.is_number_unsigned() ? v.get<uint32_t>() : v.is_number_integer() ? uint32_t(v.get<int64_t>()) : 0; }

}  // namespace

// into.crossings must already be sorted by before(). Nothing is taken away and flags only go from
// false to true, so merging the same coverage twice changes nothing the second time.
void merge(Reached& into, const Reached& more) {
  for (const auto& [icon, states] : more.shown) into.shown[icon].insert(states.begin(), states.end());
  for (const auto& [area, events] : more.clicked) into.clicked[area] |= events;
  for (const Crossing& c : more.crossings) {
    // The place found serves both cases: it is where an equal crossing would be, and where a new
    // one goes in without breaking the order.
    auto it = std::lower_bound(into.crossings.begin(), into.crossings.end(), c, before);
    if (it != into.crossings.end() && it->variable == c.variable && it->below == c.below) {
      it->up |= c.up;
      it->down |= c.down;
    } else {
      into.crossings.insert(it, c);
    }
  }
  into.services.insert(more.services.begin(), more.services.end());
  into.sounds.insert(more.sounds.begin(), more.sounds.end());
  into.keys.insert(more.keys.begin(), more.keys.end());
  into.used.insert(more.used.begin(), more.used.end());
  into.set.insert(more.set.begin(), more.set.end());
  into.named_used.insert(more.named_used.begin(), more.named_used.end());
  into.named_set.insert(more.named_set.begin(), more.named_set.end());
  // Unlike the event masks, areas are not joined: for an index both sides hold, insert keeps the
  // one already in into.
  into.areas.insert(more.areas.begin(), more.areas.end());
  for (const auto& [id, moves] : more.moves) into.moves[id].insert(moves.begin(), moves.end());
  // Run after the moves are joined, over old and new crossings alike, so that a crossing from one
  // side is also tested against moves from the other.
  for (Crossing& c : into.crossings) {
    auto it = into.moves.find(c.variable);
    if (it == into.moves.end()) continue;
    for (const auto& [from, to] : it->second) {
      // A move counts when it spans the whole gap. With below at 0.5, a move from 0 to 1 sets up
      // and one from 1 to 0 sets down, while one from 0.6 to 1 sets neither.
      if (from <= c.below && to >= c.above) c.up = true;
      if (from >= c.above && to <= c.below) c.down = true;
    }
  }
}

// Reads the trace line by line, telling the kinds of line apart by the members they have. The
// branches form one chain, so a line is counted under the first kind it fits.
Reached reached_from_trace(const std::string& trace, const Probed& probed) {
  Reached r;
  r.crossings = probed.boundaries;
  // merge() searches by this order, and the probe's list is not taken to be sorted.
  std::sort(r.crossings.begin(), r.crossings.end(), before);
  r.used.insert(probed.variables.begin(), probed.variables.end());
  for (const AreaPart& a : probed.areas) r.areas[a.index] = a;
  std::map<uint32_t, double> value;  // each numbered variable as the run left it
  for (size_t at = 0; at < trace.size();) {
    size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    json j = json::parse(trace.begin() + long(at), trace.begin() + long(end), nullptr, false);
    // Moved on before any line can be skipped, or a bad line would be read forever. After a last
    // line without a newline this lies past the end, which stops the loop.
    at = end + 1;
    if (!j.is_object()) continue;
    std::string words = j.contains("words") && j["words"].is_string() ? j["words"].get<std::string>() : "";
    // Points into j, so it holds for this line only.
    const json* args = j.contains("args") && j["args"].is_array() ? &j["args"] : nullptr;
    if (j.contains("icons") && j["icons"].is_array()) {
      for (const json& pair : j["icons"])
        if (pair.is_array() && pair.size() == 2 && pair[1].is_number_integer())
          r.shown[whole(pair[0])].insert(std::max(-1, int(pair[1].get<int64_t>())));
    } else if (j.contains("set") && j.contains("value")) {
      uint32_t id = whole(j["set"]);
      // A value that is not a number counts as 0. The start of the move is the line's own "from",
      // else the last value seen, else 0: set lines of 1 and then 3 give the moves (0, 1) and (1,
      // 3).
      double to = j["value"].is_number() ? j["value"].get<double>() : 0;
      // A trace of each move once says where it came from.
      double from = j.contains("from") && j["from"].is_number() ? j["from"].get<double>()
                    : value.count(id)                           ? value[id]
                                                                : 0.0;
      r.set.insert(id);
      // A set to the same value still counts the variable as set, but it is no move and can cross
      // nothing.
      if (from != to) r.moves[id].insert({from, to});
      value[id] = to;
    } else if (j.contains("named") && j["named"].is_string()) {
      if (j.value("by", "") == "scenario") r.named_set.insert(j["named"].get<std::string>());
    } else if (j.contains("key")) {
      r.keys.insert({whole(j["key"]), j.contains("parameter") ? whole(j["parameter"]) : 0});
    } else if (j.contains("sound") && j["sound"].is_object()) {
      const json& s = j["sound"];
      if (s.value("action", "") == "play" && s.contains("resource") && s["resource"].is_string())
        r.sounds.insert(upper(s["resource"].get<std::string>()));
    } else if (j.value("routine", "") == "handler" && args && args->size() == 3) {
      long long area = 0;
      // Area handlers are told by the wording of the call, and the event mask is the third
      // argument. Masks of repeated calls are joined.
      if (number_after(words, "handler of area ", area)) r.clicked[int(area)] |= whole((*args)[2]);
    } else if (j.value("routine", "") == "event_routine" && args && args->size() >= 2) {
      r.services.insert(whole((*args)[1]));
    } else if (j.value("op", "") == "variable_refresh") {
      long long id = 0;
      // Only numbers above 0 are counted as variables the gauge uses.
      if (number_after(words, "variable_refresh of ", id) && id > 0) r.used.insert(uint32_t(id));
    } else if (j.value("op", "") == "variable_init_by_name") {
      std::string name;
      if (quoted_after(words, "variable_init_by_name", name) && !name.empty()) r.named_used.insert(name);
    }
  }
  // The probe's crossings come with both flags false. Merging into an empty Reached carries
  // everything over and runs the pass that sets them from the moves.
  Reached crossed;
  merge(crossed, r);  // the crossings from the moves
  return crossed;
}

}  // namespace bench
