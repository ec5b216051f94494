// Coverage files written and read: every member checked for its shape.
#include "coverage/coverage_file.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "modfile/file_io.h"

namespace bench {
namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// JSON has no infinities: those, and nan, are words, as on the wire.
ordered number(double v) {
  // Nan is tested first, and the sign then tells the two infinities apart. take_number must know
  // the same three words, or a file written here would not read back.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}
// The reverse of number(): any JSON number, whole or not, or exactly one of the three words.
// Anything else, such as "Inf", gives false and leaves out as it was.
bool take_number(const json& v, double& out) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (v.is_number()) return out = v.get<double>(), true;
  if (v == "inf") return out = inf, true;
  if (v == "-inf") return out = -inf, true;
  if (v == "nan") return out = std::numeric_limits<double>::quiet_NaN(), true;
  return false;
}
bool word(const json& v, uint32_t& out) {
  // The range is tested on 64 bits before narrowing: 4294967295 passes, 4294967296 does not, and
  // 1.0 fails as no integer. An unsigned value too large for int64_t turns negative in the
  // conversion, so it is refused as well.
  if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 0xffffffffll) return false;
  return out = uint32_t(v.get<int64_t>()), true;
}

// Where a member is not of its shape.
struct Bad {
  // A phrase about the file, which parse_coverage hands to its caller as why.
  std::string what;
};

// The test must come first: on a const json, operator[] with a missing key is undefined rather
// than an error. The reference points into j and lasts only as long as j does.
const json& member(const json& j, const char* name) {
  if (!j.contains(name)) throw Bad{"it has no member \"" + std::string(name) + "\""};
  return j[name];
}
// Returns a reference into j, so callers can loop over it directly with no copy made.
const json& array(const json& j, const char* name) {
  const json& a = member(j, name);
  if (!a.is_array()) throw Bad{"its \"" + std::string(name) + "\" is not a list"};
  return a;
}
// Marked noreturn so that the compiler knows a value such as w in words() is set wherever it is
// used after the check.
[[noreturn]] void bad_entry(const char* name) {
  throw Bad{"its \"" + std::string(name) + "\" holds an entry of the wrong shape"};
}
// Repeated numbers fall together in the set. Entries before a bad one are already in out when this
// throws, which does no harm as parse_coverage fills a local CoverageFile.
template <class Set>
void words(const json& j, const char* name, Set& out) {
  for (const json& v : array(j, name)) {
    uint32_t w;
    if (!word(v, w)) bad_entry(name);
    out.insert(w);
  }
}
void texts(const json& j, const char* name, std::set<std::string>& out) {
  for (const json& v : array(j, name)) {
    if (!v.is_string()) bad_entry(name);
    out.insert(v.get<std::string>());
  }
}

}  // namespace

// The ordered json keeps members in the order they are added here, and the maps and sets are
// walked in sorted order, so equal coverages give equal text. A member added or reshaped here must
// be matched in parse_coverage.
std::string coverage_json(const CoverageFile& f) {
  const Reached& r = f.reached;
  ordered j;
  j["gaugebench coverage"] = COVERAGE_FILE_VERSION;
  j["module"] = f.module;
  j["sha256"] = f.sha256;
  j["from"] = f.from;
  j["runs"] = f.runs;
  ordered shown = ordered::array();
  // Each icon becomes a pair: icon 100 with states 0 and 2 is written as [100, [0, 2]].
  for (const auto& [icon, states] : r.shown) shown.push_back({icon, states});
  j["shown"] = shown;
  ordered clicked = ordered::array();
  for (const auto& [area, events] : r.clicked) clicked.push_back({area, events});
  j["clicked"] = clicked;
  ordered crossings = ordered::array();
  for (const Crossing& c : r.crossings)
    crossings.push_back(
        {{"variable", c.variable}, {"below", number(c.below)}, {"above", number(c.above)}, {"up", c.up}, {"down", c.down}});
  j["crossings"] = crossings;
  j["services"] = r.services;
  j["sounds"] = r.sounds;
  ordered keys = ordered::array();
  for (const auto& [key, parameter] : r.keys) keys.push_back({key, parameter});
  j["keys"] = keys;
  j["variables used"] = r.used;
  j["variables set"] = r.set;
  j["named used"] = r.named_used;
  j["named set"] = r.named_set;
  ordered areas = ordered::array();
  for (const auto& [index, a] : r.areas)
    areas.push_back({{"index", index}, {"events", a.events}, {"x", a.x}, {"y", a.y}, {"width", a.width}, {"height", a.height}});
  j["areas"] = areas;
  ordered moves = ordered::array();
  // Flattened to one triple a move: variable 7 moved from 0 to 1 and back gives [7, 0.0, 1.0] and
  // [7, 1.0, 0.0]. The reader groups them by variable again.
  for (const auto& [id, list] : r.moves)
    for (const auto& [from, to] : list) moves.push_back({id, number(from), number(to)});
  j["moves"] = moves;
  // Indented by one space, with everything beyond ASCII escaped, so the file reads the same under
  // any ASCII-based encoding.
  return j.dump(1, ' ', true) + "\n";
}

// Works from the coarse to the fine: JSON at all, a coverage file, the right version, then each
// member's shape. The result is built in a local and moved to out at the very end, so a refused
// text leaves out untouched.
bool parse_coverage(const std::string& text, CoverageFile& out, std::string& why) {
  // With exceptions turned off, a text that does not parse comes back as a discarded value, which
  // the next line tests.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    why = text.empty() ? "is empty" : "is no JSON (cut short, or not a coverage file)";
    return false;
  }
  if (!j.is_object() || !j.contains("gaugebench coverage")) {
    why = "is no gaugebench coverage file";
    return false;
  }
  // Tested before the other members, so that a file of another version is reported as such and not
  // as one with a missing or misshapen member.
  if (j["gaugebench coverage"] != COVERAGE_FILE_VERSION) {
    why = "is a coverage file of version " + j["gaugebench coverage"].dump() + "; this gaugebench reads version " +
          std::to_string(COVERAGE_FILE_VERSION) + ": write it again with this gaugebench";
    return false;
  }
  try {
    CoverageFile f;
    // All three are known to be texts before the assignments below convert them.
    for (const char* name : {"module", "sha256", "from"})
      if (!member(j, name).is_string()) throw Bad{"its \"" + std::string(name) + "\" is not a text"};
    f.module = j["module"];
    f.sha256 = j["sha256"];
    f.from = j["from"];
    if (f.from != "run" && f.from != "check") throw Bad{"its \"from\" is neither \"run\" nor \"check\""};
    for (const json& v : array(j, "runs")) {
      if (!v.is_string()) bad_entry("runs");
      f.runs.push_back(v);
    }
    Reached& r = f.reached;
    for (const json& v : array(j, "shown")) {
      uint32_t icon;
      if (!v.is_array() || v.size() != 2 || !word(v[0], icon) || !v[1].is_array()) bad_entry("shown");
      for (const json& s : v[1]) {
        // -1 stands for a hidden icon, so it is allowed beside the image states.
        if (!s.is_number_integer() || s.get<int64_t>() < -1 || s.get<int64_t>() > 0xffff) bad_entry("shown");
        r.shown[icon].insert(int(s.get<int64_t>()));
      }
    }
    for (const json& v : array(j, "clicked")) {
      uint32_t events;
      if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || v[0].get<int64_t>() < 0 ||
          v[0].get<int64_t>() > 1000 || !word(v[1], events))
        bad_entry("clicked");
      // Joined rather than assigned: area 2 listed once with events 1 and once with events 4 ends
      // up with 5.
      r.clicked[int(v[0].get<int64_t>())] |= events;
    }
    for (const json& v : array(j, "crossings")) {
      Crossing c;
      // Each contains() stands before the lookup of the same name, as v is const and a lookup of a
      // missing key would be undefined.
      if (!v.is_object() || !v.contains("variable") || !word(v["variable"], c.variable) || !v.contains("below") ||
          !take_number(v["below"], c.below) || !v.contains("above") || !take_number(v["above"], c.above) ||
          !v.contains("up") || !v["up"].is_boolean() || !v.contains("down") || !v["down"].is_boolean())
        bad_entry("crossings");
      c.up = v["up"];
      c.down = v["down"];
      // Each crossing goes in through merge(), which puts it at its sorted place and joins the
      // flags of a repeated one. The order in the file therefore does not matter, while later
      // merges can rely on the sorting.
      Reached one;
      one.crossings.push_back(c);
      merge(r, one);
    }
    words(j, "services", r.services);
    texts(j, "sounds", r.sounds);
    for (const json& v : array(j, "keys")) {
      uint32_t key, parameter;
      if (!v.is_array() || v.size() != 2 || !word(v[0], key) || !word(v[1], parameter)) bad_entry("keys");
      r.keys.insert({key, parameter});
    }
    words(j, "variables used", r.used);
    words(j, "variables set", r.set);
    texts(j, "named used", r.named_used);
    texts(j, "named set", r.named_set);
    for (const json& v : array(j, "areas")) {
      AreaPart a;
      auto integer = [&](const char* name, int& into) {
        // The bounds keep sums such as x plus width far from overflowing an int when the sheet is
        // drawn.
        if (!v.contains(name) || !v[name].is_number_integer() || v[name].get<int64_t>() < -65536 ||
            v[name].get<int64_t>() > 65536)
          bad_entry("areas");
        into = int(v[name].get<int64_t>());
      };
      // Settles that v is an object before integer() looks up the other members in it.
      if (!v.is_object() || !v.contains("events") || !word(v["events"], a.events)) bad_entry("areas");
      integer("index", a.index);
      integer("x", a.x);
      integer("y", a.y);
      integer("width", a.width);
      integer("height", a.height);
      // An index listed twice keeps its last entry.
      r.areas[a.index] = a;
    }
    for (const json& v : array(j, "moves")) {
      uint32_t id;
      double from, to;
      if (!v.is_array() || v.size() != 3 || !word(v[0], id) || !take_number(v[1], from) || !take_number(v[2], to))
        bad_entry("moves");
      r.moves[id].insert({from, to});
    }
    // Reached only when no check has thrown.
    out = std::move(f);
    return true;
  } catch (const Bad& b) {
    why = b.what;
  } catch (const json::exception&) {
    // Catches what the json library itself throws on a failed conversion, so that no exception
    // leaves this function for a file of the wrong shape.
    why = "holds a member of the wrong kind";
  }
  return false;
}

bool read_coverage_file(const std::string& path, CoverageFile& out, std::string& why) {
  std::vector<uint8_t> bytes;
  if (!modfile::read_file(path, bytes, why)) return false;
  if (!parse_coverage(std::string(bytes.begin(), bytes.end()), out, why)) {
    // The parser's phrase follows the file's name, as in "'a.json' is empty". A failed read
    // returns above with the words of read_file.
    why = "'" + path + "' " + why;
    return false;
  }
  return true;
}

}  // namespace bench
