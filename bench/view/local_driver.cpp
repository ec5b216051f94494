// The module driven in this process, over the bench's session.
#include "local_driver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "gauge_variables.h"
#include "scenario.h"
#include "session.h"

namespace bench::view {
namespace {

using nlohmann::json;

// Eight zero-padded digits, so 255 gives "0x000000ff"; with the prefix and the terminator that is
// 11 of the 16 bytes.
std::string hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08x", v);
  return s;
}

// JSON has no NaN or infinities; the scenario language's words stand in.
json value_json(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

}  // namespace

// State that belongs to one loaded module. open() replaces the whole object, so the two cursors,
// the known cells and the used variables start again together with the session.
struct LocalDriver::Impl {
  Session session;
  std::string path;
  bool open = false;
  // Index of the first fault events() has not yet reported; keys_seen does the same for key
  // events.
  size_t faults_seen = 0;
  size_t keys_seen = 0;
  std::map<std::string, int32_t> cells;  // named cells as last reported
  // Only grows while a module is loaded: the calls that revealed an id are cleared by
  // take_calls(), so the id has to be remembered here.
  std::set<uint32_t> used;               // variables the gauge reads

  host::Host& h() { return session.host; }

  // What the calls logged so far show in use; the log is cleared as it is shown.
  void learn_variables() {
    for (uint32_t id : gauge_variables(h()).numbered) used.insert(id);
  }

  void take_calls(json& out) {
    // Must come before clear_calls() below, or variables seen only in these calls would be lost to
    // state().
    learn_variables();
    for (const host::Call& c : h().calls()) {
      std::string text = c.name + "(";
      for (size_t i = 0; i < c.args.size(); ++i) text += (i ? ", " : "") + hex(c.args[i]);
      out.push_back({{"kind", c.op ? "op" : "call"}, {"text", text + ")"}});
    }
    h().clear_calls();
  }
};

LocalDriver::LocalDriver() : impl_(std::make_unique<Impl>()) {}
LocalDriver::~LocalDriver() { close(); }

bool LocalDriver::open(const std::string& path, std::string& error) {
  close();
  impl_ = std::make_unique<Impl>();
  impl_->path = path;
  // On failure `open` stays false, so close() leaves the session alone and the other methods
  // answer as if nothing were loaded.
  if (!impl_->h().load(path, error)) return false;
  impl_->session.install();
  impl_->open = true;
  return true;
}

// May be called repeatedly. The Impl is kept, so later calls still have an `open` flag to test.
void LocalDriver::close() {
  if (impl_->open) impl_->session.close();
  impl_->open = false;
}


json LocalDriver::apply(const std::string& line) {
  Step step;
  std::string error;
  if (line.find_first_not_of(" \t") == std::string::npos) return {{"ok", false}, {"error", "an empty step"}};
  if (!parse_scenario_line(line, step, error)) return {{"ok", false}, {"error", error}};
  if (!impl_->open) return {{"ok", false}, {"error", "the module is not loaded"}};
  if (step.kind == Step::FRAME) return {{"ok", false}, {"error", "frames are drawn through frame()"}};
  Scenario sc{"step", {step}};
  step.line = 1;
  // The scenario holds its own copy of the step, made before the line was set, so the copy needs
  // the number too.
  sc.steps[0].line = 1;
  std::vector<std::string> failed = run_scenario(impl_->session, sc, {});
  // Without this, events() would find the cell changed and log the page's own step as a "write"
  // entry.
  if (step.kind == Step::NAMED) impl_->cells[step.text] = int32_t(step.number);  // the page's write, not the module's
  // run_scenario lists the host's faults as well; those come through events().
  std::string expectation;
  // Several failures are joined with "; ". Each loses its first seven characters, so this depends
  // on how run_scenario begins its messages.
  for (const std::string& f : failed)
    if (f.find(": host fault: ") == std::string::npos) expectation += (expectation.empty() ? "" : "; ") + f.substr(7);
  if (!expectation.empty()) return {{"ok", false}, {"error", expectation}};
  return {{"ok", true}};
}

bool LocalDriver::frame(Pixels& out) {
  if (!impl_->open) return false;
  const host::Frame& f = impl_->session.draw();
  out.width = f.width;
  out.height = f.height;
  out.rgba.resize(f.bytes());
  // Skipped for an empty frame, since memcpy must not be given a null pointer even for zero bytes.
  if (f.bytes()) std::memcpy(out.rgba.data(), f.rgba.data(), f.bytes());
  return true;
}

json LocalDriver::state() {
  // The five arrays are present even with no module open; name, version and registered are added
  // only for an open one.
  json out = {{"elements", json::array()}, {"areas", json::array()}, {"variables", json::array()},
              {"named", json::array()},    {"keys", json::array()}};
  if (!impl_->open) return out;
  host::Host& h = impl_->h();
  GAUGE_HEADER* header = h.header();
  const char* name = header->name;
  // The name is read only if its pointer lies inside the module's image, and is cut at 64
  // characters.
  out["name"] = h.in_image(name, 1) ? std::string(name, strnlen(name, 64)) : "";
  out["version"] = header->header_version;
  out["registered"] = h.areas_registered();
  // Picks up calls made since the last events() without clearing them, so they are still logged
  // there.
  impl_->learn_variables();
  for (const host::ElementView& v : h.elements()) {
    ELEMENT_HEAD* e = v.element;
    const host::Bitmap* b = h.image(e->image_id);
    bool icon = e->element_kind == ICON_ELEMENT_KIND;
    out["elements"].push_back({{"image", e->image_id}, {"kind", icon ? "icon" : "static"}, {"x", e->position_x},
                               {"y", e->position_y}, {"width", b ? b->width : 0}, {"height", b ? b->height : 0},
                               {"state", v.state}, {"hidden", v.hidden}});
  }
  // The walk ends at the end marker, after 256 entries, or at the first entry outside the image,
  // which is tested before its kind is read.
  if (MOUSE_AREA* a = h.installed_areas())
    for (int i = 0; i < 256 && h.in_image(a, sizeof *a) && a->area_kind != AREA_LIST_END; ++i, ++a)
      if (a->area_kind == AREA_CLICK)
        out["areas"].push_back({{"x", a->box_x}, {"y", a->box_y}, {"width", a->box_width},
                                {"height", a->box_height}, {"cursor", a->cursor}});
  for (uint32_t id : impl_->used) out["variables"].push_back({{"id", id}, {"value", value_json(h.variable(id))}});
  for (const std::string& n : h.named_names()) out["named"].push_back({{"name", n}, {"value", h.named(n)}});
  std::map<std::pair<uint32_t, uint32_t>, int> keys;
  // Counts over all key events the host holds, whatever events() has reported: three of event 5
  // with parameter 0 become one entry with count 3.
  for (const host::KeyEvent& k : h.key_events()) ++keys[{k.event, k.parameter}];
  for (auto [k, n] : keys) out["keys"].push_back({{"event", k.first}, {"parameter", k.second}, {"count", n}});
  return out;
}

// Returns what is new since the last call, grouped as calls, keys, cell writes and faults, not in
// the order they happened.
json LocalDriver::events() {
  json out = json::array();
  if (!impl_->open) return out;
  host::Host& h = impl_->h();
  impl_->take_calls(out);
  for (; impl_->keys_seen < h.key_events().size(); ++impl_->keys_seen) {
    const host::KeyEvent& k = h.key_events()[impl_->keys_seen];
    out.push_back({{"kind", "key"},
                   {"text", "key event " + std::to_string(k.event) + " parameter " + std::to_string(k.parameter)}});
  }
  for (const std::string& n : h.named_names()) {
    int32_t v = h.named(n);
    auto it = impl_->cells.find(n);
    // A cell seen for the first time is only stored. Values are compared between calls, so one
    // going from 3 to 5 and back to 3 in between logs nothing.
    if (it != impl_->cells.end() && it->second != v)
      out.push_back({{"kind", "write"}, {"text", n + " := " + std::to_string(v)}});
    impl_->cells[n] = v;
  }
  for (; impl_->faults_seen < h.faults().size(); ++impl_->faults_seen)
    out.push_back({{"kind", "fault"}, {"text", h.faults()[impl_->faults_seen]}});
  return out;
}

}  // namespace bench::view
