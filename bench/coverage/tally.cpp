// The tally of a coverage: every part of the module, reached or not.
#include "coverage/tally.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "scenario/mouse_events.h"
#include "services.h"

namespace bench {
namespace {

std::string service_name(uint32_t n) {
  // A number outside the four known ones still gets a readable label, so 9 comes out as "service
  // (9)".
  const char* name = n == SERVICE_SETUP      ? "SERVICE_SETUP"
                     : n == SERVICE_EVALUATE ? "SERVICE_EVALUATE"
                     : n == SERVICE_RESET    ? "SERVICE_RESET"
                     : n == SERVICE_RELEASE  ? "SERVICE_RELEASE"
                                             : "service";
  return std::string(name) + " (" + std::to_string(n) + ")";
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

// An empty kind is 100 without dividing by zero; otherwise integer division drops the fraction, so
// 5 of 6 is 500 / 6 = 83.
unsigned percent(size_t reached, size_t total) { return total ? unsigned(reached * 100 / total) : 100; }

}  // namespace

size_t Tally::reached() const {
  size_t n = 0;
  for (const KindCount& k : kinds) n += k.reached;
  return n;
}
size_t Tally::total() const {
  size_t n = 0;
  for (const KindCount& k : kinds) n += k.total;
  return n;
}
// Compares the exact ratio, not the rounded percent: 5 of 6 is not under 83.2 (500 < 499.2 fails),
// though its rounded 83 would be. With a total of 0 the answer is false for whatever is wanted.
bool Tally::under(double wanted) const { return total() && double(reached()) * 100.0 < wanted * double(total()); }

// Adds digits until one of the two prints exactly, trying `above` first. With 100 and 100.00001,
// zero decimals already give "100", which equals `below`, so the threshold reads as 100.
std::string short_number(double below, double above) {
  // The fewest digits that say `above` and are no longer `below`, or the reverse.
  bool fixed = std::fabs(above) < 1e15 && std::fabs(above) >= 1e-4;
  // The count means decimals for %f but significant digits for %g, so the exponent form starts at
  // 1.
  for (int digits = fixed ? 0 : 1; digits <= 17; ++digits) {
    char a[40], b[40];
    std::snprintf(a, sizeof a, fixed ? "%.*f" : "%.*g", digits, above);
    std::snprintf(b, sizeof b, fixed ? "%.*f" : "%.*g", digits, below);
    if (std::strtod(a, nullptr) == above) return a;
    if (std::strtod(b, nullptr) == below) return b;
  }
  // Reached when 17 decimals were too few for either number, as with a long fraction just above
  // 1e-4; 17 significant digits identify a double exactly.
  char a[40];
  std::snprintf(a, sizeof a, "%.17g", above);
  return a;
}

std::vector<AreaPart> counted_areas(const ModuleParts& parts, const Reached& r) {
  if (parts.v800) return parts.areas;
  std::vector<AreaPart> out;
  // The map's key can go because each part carries its own index, by which tally() looks up the
  // clicks.
  for (const auto& [index, a] : r.areas) out.push_back(a);
  return out;
}

Tally tally(const ModuleParts& parts, const Reached& r) {
  Tally t;
  t.kinds = {{"states"}, {"areas"}, {"crossings"}, {"services"}, {"sounds"}, {"variables"}};
  // These references rely on the order of the list above and on `kinds` not growing afterwards,
  // which could move its elements.
  KindCount &states = t.kinds[0], &areas = t.kinds[1], &crossings = t.kinds[2], &services = t.kinds[3],
            &sounds = t.kinds[4], &variables = t.kinds[5];
  for (const IconPart& icon : parts.icons) {
    auto it = r.shown.find(icon.image);
    const std::set<int> none;
    const std::set<int>& seen = it == r.shown.end() ? none : it->second;
    std::vector<std::string> shown, missed;
    for (uint32_t s = 0; s < icon.images; ++s) {
      // A state past the end of `drawn` counts as drawn; only an explicit false takes it out of
      // the total.
      if (s < icon.drawn.size() && !icon.drawn[s]) continue;
      ++states.total;
      if (seen.count(int(s))) {
        ++states.reached;
        shown.push_back(std::to_string(s));
      } else {
        // The image number is the icon's first image plus the state: state 2 of icon 10 is image
        // 12.
        missed.push_back(std::to_string(s) + " (image " + std::to_string(icon.image + s) + ")");
      }
    }
    // Hidden counts where some run saw the icon hidden: which icons can
    // be, only running them tells.
    if (seen.count(-1)) ++states.total, ++states.reached;
    if (missed.empty()) continue;
    std::string line = "icon " + std::to_string(icon.image) + ": ";
    if (!shown.empty()) line += std::string(shown.size() == 1 ? "state " : "states ") + joined(shown) + " shown; ";
    line += std::string(missed.size() == 1 ? "state " : "states ") + joined(missed) + " never shown";
    t.gaps.push_back(line);
  }
  for (const AreaPart& a : counted_areas(parts, r)) {
    auto it = r.clicked.find(a.index);
    uint32_t got = it == r.clicked.end() ? 0 : it->second;
    std::vector<std::string> missed;
    for (const MouseEventName& e : MOUSE_EVENT_NAMES)
      if (a.events & e.bit) {
        // Each event an area listens to is a part of its own, so an area with two events of which
        // one was clicked adds 1 of 2.
        ++areas.total;
        if (got & e.bit) ++areas.reached;
        else missed.push_back(e.name);
      }
    if (!missed.empty()) t.gaps.push_back("area " + std::to_string(a.index) + " (" + joined(missed) + ") never clicked");
  }
  for (const Crossing& c : r.crossings) {
    // Up and down are separate parts. A crossing seen only upwards adds 1 of 2 and its gap ends in
    // "going down"; one seen in neither direction gets no ending.
    crossings.total += 2;
    crossings.reached += size_t(c.up) + size_t(c.down);
    if (c.up && c.down) continue;
    std::string line = "variable " + std::to_string(c.variable) + " never crossed " + short_number(c.below, c.above);
    if (c.up) line += " going down";
    if (c.down) line += " going up";
    t.gaps.push_back(line);
  }
  if (parts.v800)
    for (uint32_t s : host_services()) {
      ++services.total;
      if (r.services.count(s)) ++services.reached;
      else t.gaps.push_back(service_name(s) + " never sent");
    }
  for (const std::string& s : parts.sounds) {
    ++sounds.total;
    if (r.sounds.count(s)) ++sounds.reached;
    else t.gaps.push_back("sound " + s + " never played");
  }
  // The variables used set the total, so one that was set but never used does not count. Named
  // variables join the same kind below.
  for (uint32_t v : r.used) {
    ++variables.total;
    if (r.set.count(v)) ++variables.reached;
    else t.gaps.push_back("variable " + std::to_string(v) + " never set");
  }
  for (const std::string& v : r.named_used) {
    ++variables.total;
    if (r.named_set.count(v)) ++variables.reached;
    else t.gaps.push_back("named variable \"" + v + "\" never set");
  }
  // Keys are listed without a total, so they leave the percentages alone.
  for (const auto& [key, parameter] : r.keys)
    t.keys.push_back(std::to_string(key) + " (parameter " + std::to_string(parameter) + ")");
  return t;
}

std::string summary_words(const Tally& t) {
  std::string out;
  for (const KindCount& k : t.kinds) {
    // Kinds with nothing to reach are left out; if that is all of them, only "in all 100 % (0 of
    // 0)" remains.
    if (!k.total) continue;
    out += (out.empty() ? "" : ", ") + std::string(k.name) + " " + std::to_string(percent(k.reached, k.total)) +
           " % (" + std::to_string(k.reached) + " of " + std::to_string(k.total) + ")";
  }
  return out + (out.empty() ? "" : "; ") + "in all " + std::to_string(percent(t.reached(), t.total())) + " % (" +
         std::to_string(t.reached()) + " of " + std::to_string(t.total()) + ")";
}

std::string tally_json(const CoverageFile& merged, const Tally& t) {
  using ordered = nlohmann::ordered_json;
  // The ordered type writes keys as inserted, where plain nlohmann::json would sort them.
  ordered j;
  // Parsed again so that the coverage nests as an object, not as one quoted string.
  j["coverage"] = ordered::parse(coverage_json(merged));
  ordered kinds = ordered::object();
  for (const KindCount& k : t.kinds)
    kinds[k.name] = {{"reached", k.reached}, {"total", k.total}, {"percent", percent(k.reached, k.total)}};
  j["kinds"] = kinds;
  j["in all"] = {{"reached", t.reached()}, {"total", t.total()}, {"percent", percent(t.reached(), t.total())}};
  j["gaps"] = t.gaps;
  j["keys sent"] = t.keys;
  return j.dump(1, ' ', true) + "\n";
}

}  // namespace bench
