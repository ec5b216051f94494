// What a check reached, as the lines of run --trace that a coverage reads.
#include "checks/hosted/check_reach.h"

#include <set>
#include <string>

#include "checks/hosted/sound_watch.h"
#include "checks/hosted/trace_words.h"
#include "host/area_list.h"

namespace bench {
namespace {

// Shared by all the functions below and replaced whole by begin_check_reach, so nothing counted in
// one check carries into the next. The trace in out grows as lines are first met, and the sets
// only decide what is left out.
struct Kept {
  bool on = false, noted = false;
  const SoundWatch* sounds = nullptr;
  uint64_t sounds_seen = 0;
  size_t traced = 0;  // calls already read
  std::set<std::string> lines;  // each counted line once
  // The calls of every update, told apart before they are put into words.
  std::set<uint32_t> refreshed, services;
  std::set<std::pair<uint32_t, int>> shown;
  wire::CheckReach out;
};
Kept g;

// Text that is not valid UTF-8 gets replacement characters; the default error handler would throw
// on it.
std::string json_text(const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

void once(std::string line) {
  if (g.lines.insert(line).second) g.out.trace += line + "\n";
}

// A call after which the host takes the icons' states anew.
bool evaluates(const host::Call& c) {
  if (c.op) return false;
  if (c.name == "event_routine") return c.args.size() >= 2 && c.args[1] == SERVICE_EVALUATE;
  return c.name == "state_routine" || c.name == "gauge_update" || c.name == "gauge_draw";
}

}  // namespace

bool coverage_counts(const host::Call& c) {
  return c.op ? c.name == "variable_refresh" || c.name == "variable_init_by_name" || c.name == "key_event_trigger"
              : c.name == "handler" || c.name == "event_routine";
}

void keep_check_reach(bool on) { g.on = on; }

// The switch set by keep_check_reach outlives the reset; everything else goes back to empty.
void begin_check_reach(const SoundWatch* sounds) {
  bool on = g.on;
  g = Kept{};
  g.on = on;
  g.sounds = sounds;
}

void reach(host::Host& h, const Step* step) {
  if (!g.on) return;
  g.noted = true;
  // A log shorter than the count already read was cleared meanwhile, so reading restarts at its
  // front. One that has grown back past the count looks the same as an uncleared one, which is why
  // walk_randomly calls reach_pass_over right after clearing.
  if (g.traced > h.calls().size()) g.traced = 0;
  bool evaluated = false;
  for (; g.traced < h.calls().size(); ++g.traced) {
    const host::Call& c = h.calls()[g.traced];
    // Tested before the filter below, which drops the state_routine, gauge_update and gauge_draw
    // calls that matter here.
    evaluated = evaluated || evaluates(c);
    if (!coverage_counts(c)) continue;
    if (c.op && c.name == "variable_refresh" && c.about == host::Call::About::refresh && !g.refreshed.insert(c.number).second)
      continue;
    // Only the service number is compared: after one call with service 5, later ones are skipped
    // even if their other arguments differ.
    if (!c.op && c.name == "event_routine" && c.args.size() >= 2 && !g.services.insert(c.args[1]).second) continue;
    if (c.name == "key_event_trigger") {
      if (c.args.size() == 2) once("{\"key\":" + std::to_string(c.args[0]) + ",\"parameter\":" + std::to_string(c.args[1]) + "}");
      continue;
    }
    std::string line = std::string("{\"") + (c.op ? "op" : "routine") + "\":" + json_text(c.name) + ",\"args\":[";
    for (size_t i = 0; i < c.args.size(); ++i) line += (i ? "," : "") + std::to_string(c.args[i]);
    line += "]";
    std::string words = host::call_words(c);
    if (!words.empty()) line += ",\"words\":" + json_text(words);
    once(line + "}");
  }
  // States are read once, after the whole batch, so one that came and went between two notes is
  // not seen. An icon going 0, 1, 0 over three notes gives two lines, and a hidden one counts as
  // state -1.
  if (evaluated)
    for (const host::ElementView& v : h.elements())
      if (v.element->element_kind == ICON_ELEMENT_KIND) {
        int state = v.hidden ? -1 : v.state;
        if (g.shown.insert({v.element->image_id, state}).second)
          g.out.trace += "{\"icons\":[[" + std::to_string(v.element->image_id) + "," + std::to_string(state) + "]]}\n";
      }
  if (g.sounds)
    for (const SoundAction& a : g.sounds->actions_since(g.sounds_seen))
      if (a.kind != SoundAction::stop) once("{\"sound\":{\"resource\":" + json_text(a.resource) + ",\"action\":\"play\"}}");
  // Bypasses once, so a value set again is written again, in its place among the other lines.
  if (step && step->kind == Step::SET)
    g.out.trace += "{\"set\":" + std::to_string(step->variable) + ",\"value\":" + json_number(step->value) + "}\n";
  if (step && step->kind == Step::NAMED)
    once("{\"named\":" + json_text(step->name) + ",\"value\":" + std::to_string(step->named_value) + ",\"by\":\"scenario\"}");
  // Taken at the first note that finds click areas, then kept, even if the gauge is installed
  // again.
  if (g.out.areas.empty() && h.areas_registered())
    host::walk_areas(h, h.version_800() ? h.header()->mouse_areas : h.installed_areas(), [&](MOUSE_AREA& a, int n) {
      if (a.area_kind == AREA_CLICK)
        g.out.areas.push_back({n, a.box_x, a.box_y, a.box_width, a.box_height, 0, a.event_mask, {}, {}});
      return true;
    });
}

void reach_pass_over(const host::Host& h) {
  if (g.on) g.traced = h.calls().size();
}

void reach_boundaries(const std::vector<StateBoundary>& found) {
  if (!g.on) return;
  for (const StateBoundary& b : found) g.out.boundaries.push_back({b.variable, {b.below}, {b.above}});
}

// Boundaries alone do not count as a note; reach must have run. Taking also resets, so a second
// call returns nothing and the sound watch is no longer pointed to.
std::optional<wire::CheckReach> take_check_reach() {
  if (!g.on || !g.noted) return std::nullopt;
  std::optional<wire::CheckReach> r = std::move(g.out);
  begin_check_reach(nullptr);
  return r;
}

}  // namespace bench
