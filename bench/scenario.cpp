#include "scenario.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "png_read.h"

namespace bench {
namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool parse_int_in(const std::string& text, long long lo, long long hi, long long& out) {
  return parse_int(text, out) && out >= lo && out <= hi;
}

// The rest of the line after the first `skip` words.
std::string rest(const std::string& line, int skip) {
  size_t at = 0;
  for (int i = 0; i < skip; ++i) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  size_t begin = line.find_first_not_of(" \t", at);
  if (begin == std::string::npos) return "";
  std::string r = line.substr(begin);
  while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.pop_back();
  return r;
}

bool parse_expect(const std::vector<std::string>& w, const std::string& line, Step& step, std::string& error) {
  step.kind = Step::EXPECT;
  const std::string what = w.size() > 1 ? w[1] : "";
  auto want = [&](size_t n, const char* usage) {
    if (w.size() == n) return true;
    error = "'expect " + what + "' takes " + usage;
    return false;
  };
  if (what == "state") {
    step.expect = Step::STATE;
    if (!want(4, "an image number and a state")) return false;
    if (!parse_int_in(w[2], 0, 0xffffffffLL, step.number) || !parse_int_in(w[3], -1, 1000, step.second)) {
      error = "'expect state' takes an image number and a state from -1 up";
      return false;
    }
    return true;
  }
  if (what == "hidden") {
    step.expect = Step::HIDDEN;
    if (!want(4, "an image number and yes or no")) return false;
    if (!parse_int_in(w[2], 0, 0xffffffffLL, step.number) || (w[3] != "yes" && w[3] != "no")) {
      error = "'expect hidden' takes an image number and yes or no";
      return false;
    }
    step.second = w[3] == "yes";
    return true;
  }
  if (what == "key") {
    step.expect = Step::KEY;
    if (!want(5, "an event number, a parameter and a count")) return false;
    if (!parse_int_in(w[2], 0, 0xffffffffLL, step.number) || !parse_int_in(w[3], INT32_MIN, 0xffffffffLL, step.second) ||
        !parse_int_in(w[4], 0, 1LL << 40, step.count)) {
      error = "'expect key' takes an event number, a 32-bit parameter and a count";
      return false;
    }
    return true;
  }
  if (what == "named") {
    step.expect = Step::NAMED_VALUE;
    if (!want(4, "a variable name and a 32-bit integer")) return false;
    step.text = w[2];
    if (!parse_int_in(w[3], INT32_MIN, INT32_MAX, step.number)) {
      error = "value '" + w[3] + "' is not a 32-bit integer";
      return false;
    }
    return true;
  }
  if (what == "pixel") {
    step.expect = Step::PIXEL;
    long long x, y, c;
    if (!want(5, "X, Y and a colour RRGGBB")) return false;
    if (!parse_int_in(w[2], 0, 4095, x) || !parse_int_in(w[3], 0, 4095, y) || w[4].size() != 6 ||
        !parse_int_in("0x" + w[4], 0, 0xffffff, c)) {
      error = "'expect pixel' takes X, Y and a colour RRGGBB";
      return false;
    }
    step.x = int(x);
    step.y = int(y);
    step.number = c;
    return true;
  }
  if (what == "frame") {
    step.expect = Step::FRAME_FILE;
    step.text = rest(line, 2);
    if (step.text.empty()) {
      error = "'expect frame' takes a PNG file";
      return false;
    }
    return true;
  }
  error = "unknown expectation '" + what + "' (state, hidden, key, named, pixel, frame)";
  return false;
}

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (uint8_t(c) < 0x20) {
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04x", c);
      out += e;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string json_number(double v) {
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

}  // namespace

bool parse_scenario_line(const std::string& line, Step& step, std::string& error) {
  std::vector<std::string> w = words(line);
  const std::string& verb = w[0];
  long long n = 0;
  auto want = [&](size_t count, const char* usage) {
    if (w.size() == count) return true;
    error = std::string("'") + verb + "' takes " + usage;
    return false;
  };
  if (verb == "set" || verb == "tick") {
    bool tick = verb == "tick";
    if (!want(tick ? 2 : 3, tick ? "a value" : "a variable number and a value")) return false;
    if (!tick && !parse_int_in(w[1], 1, 0xffffffffLL, n)) {
      error = "variable number '" + w[1] + "' is not a positive 32-bit number";
      return false;
    }
    step.kind = Step::SET;
    step.variable = tick ? 1 : uint32_t(n);
    const std::string& v = w[tick ? 1 : 2];
    if (!parse_value(v, step.value)) {
      error = "value '" + v + "' is not a number, nan, inf or -inf";
      return false;
    }
    return true;
  }
  if (verb == "named") {
    if (!want(3, "a variable name and a 32-bit integer")) return false;
    if (!parse_int_in(w[2], INT32_MIN, INT32_MAX, n)) {
      error = "value '" + w[2] + "' is not a 32-bit integer";
      return false;
    }
    step.kind = Step::NAMED;
    step.text = w[1];
    step.number = n;
    return true;
  }
  if (verb == "click") {
    long long x, y;
    if (!want(3, "X and Y")) return false;
    if (!parse_int_in(w[1], -32768, 32767, x) || !parse_int_in(w[2], -32768, 32767, y)) {
      error = "click position '" + w[1] + " " + w[2] + "' is not two pixel numbers";
      return false;
    }
    step.kind = Step::CLICK;
    step.x = int(x);
    step.y = int(y);
    return true;
  }
  if (verb == "update") {
    if (w.size() > 2) return want(2, "at most one count");
    n = 1;
    if (w.size() == 2 && !parse_int_in(w[1], 0, 100000000, n)) {
      error = "update count '" + w[1] + "' is not a number from 0 to 100000000";
      return false;
    }
    step.kind = Step::UPDATE;
    step.number = n;
    return true;
  }
  if (verb == "service") {
    if (!want(2, "a service number")) return false;
    if (!parse_int_in(w[1], 0, 0xffffffffLL, n)) {
      error = "service '" + w[1] + "' is not an unsigned 32-bit number";
      return false;
    }
    step.kind = Step::SERVICE;
    step.number = n;
    return true;
  }
  if (verb == "install" || verb == "kill" || verb == "reset") {
    if (!want(1, "nothing")) return false;
    step.kind = verb == "install" ? Step::INSTALL : verb == "kill" ? Step::KILL : Step::RESET;
    return true;
  }
  if (verb == "frame") {
    step.kind = Step::FRAME;
    step.text = rest(line, 1);
    return true;
  }
  if (verb == "expect") return parse_expect(w, line, step, error);
  error = "unknown step '" + verb + "' (set, tick, named, click, update, service, install, kill, reset, frame, expect)";
  return false;
}

bool parse_scenario_file(const std::string& path, Scenario& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open scenario '" + path + "'";
    return false;
  }
  out.path = path;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    Step step;
    step.line = number;
    std::string what;
    if (!parse_scenario_line(line.substr(first), step, what)) {
      error = path + ":" + std::to_string(number) + ": " + what;
      return false;
    }
    out.steps.push_back(step);
  }
  return true;
}

std::vector<std::string> run_scenario(Session& s, const Scenario& sc, const RunOptions& o) {
  std::vector<std::string> failures;
  host::Host& h = s.host;
  size_t traced = 0;  // the install before the first step is traced too
  std::map<std::string, int32_t> cells;
  auto trace = [&](const Step& step) {
    if (!o.trace) return;
    for (; traced < h.calls().size(); ++traced) {
      const host::Call& c = h.calls()[traced];
      std::fprintf(o.trace, "{\"line\":%d,\"%s\":%s,\"args\":[", step.line, c.op ? "op" : "routine",
                   json_string(c.name).c_str());
      for (size_t i = 0; i < c.args.size(); ++i) std::fprintf(o.trace, "%s%u", i ? "," : "", c.args[i]);
      std::fprintf(o.trace, "]}\n");
      if (c.name == "key_event_trigger" && c.args.size() == 2)
        std::fprintf(o.trace, "{\"line\":%d,\"key\":%u,\"parameter\":%u}\n", step.line, c.args[0], c.args[1]);
    }
    // Writes the module made into named variables show as changed cells.
    for (const std::string& name : h.named_names()) {
      int32_t v = h.named(name);
      auto it = cells.find(name);
      if (it == cells.end() || it->second != v) {
        if (!(step.kind == Step::NAMED && step.text == name))
          std::fprintf(o.trace, "{\"line\":%d,\"named\":%s,\"value\":%d,\"by\":\"module\"}\n", step.line,
                       json_string(name).c_str(), v);
        cells[name] = v;
      }
    }
  };
  auto fail = [&](const Step& step, const std::string& what) {
    failures.push_back(sc.path + ":" + std::to_string(step.line) + ": " + what);
  };
  auto element = [&](uint32_t id) -> std::optional<host::ElementView> {
    for (const host::ElementView& v : h.elements())
      if (v.element->image_id == id) return v;
    return std::nullopt;
  };
  trace(Step{});
  for (const Step& step : sc.steps) {
    switch (step.kind) {
      case Step::SET:
        h.set_variable(step.variable, step.value);
        if (o.trace)
          std::fprintf(o.trace, "{\"line\":%d,\"set\":%u,\"value\":%s}\n", step.line, step.variable,
                       json_number(step.value).c_str());
        break;
      case Step::NAMED:
        h.named(step.text) = int32_t(step.number);
        if (o.trace)
          std::fprintf(o.trace, "{\"line\":%d,\"named\":%s,\"value\":%lld,\"by\":\"scenario\"}\n", step.line,
                       json_string(step.text).c_str(), step.number);
        break;
      case Step::CLICK: h.click(step.x, step.y); break;
      case Step::UPDATE: {
        auto shown = std::chrono::steady_clock::now();
        for (long long i = 0; i < step.number; ++i) {
          s.update();
          if (o.progress && (i & 1023) == 1023 && std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(250)) {
            shown = std::chrono::steady_clock::now();
            std::fprintf(stderr, "\r  line %d: update %lld of %lld", step.line, i + 1, step.number);
          }
        }
        if (o.progress && step.number >= 1024) std::fprintf(stderr, "\r%60s\r", "");
        break;
      }
      case Step::SERVICE: h.service(uint32_t(step.number)); break;
      case Step::INSTALL: s.install(); break;
      case Step::KILL: s.kill(); break;
      case Step::RESET: h.reset(); break;
      case Step::FRAME:
        if (o.on_frame) o.on_frame(step, s.draw());
        break;
      case Step::EXPECT:
        switch (step.expect) {
          case Step::STATE: {
            std::optional<host::ElementView> v = element(uint32_t(step.number));
            int state = v ? h.evaluate_icon(v->element) : 0;
            if (!v) fail(step, "no element shows image " + std::to_string(step.number));
            else if (state != step.second)
              fail(step, "image " + std::to_string(step.number) + " has state " + std::to_string(state) +
                             ", expected " + std::to_string(step.second));
            break;
          }
          case Step::HIDDEN: {
            std::optional<host::ElementView> v = element(uint32_t(step.number));
            if (v) {
              h.evaluate_icon(v->element);  // a state routine may set the bit
              v->hidden = (v->element->image_flags & HIDE_ELEMENT) != 0;
            }
            if (!v) fail(step, "no element shows image " + std::to_string(step.number));
            else if (v->hidden != bool(step.second))
              fail(step, "image " + std::to_string(step.number) + (v->hidden ? " is hidden" : " is shown") +
                             ", expected " + (step.second ? "hidden" : "shown"));
            break;
          }
          case Step::KEY: {
            long long n = 0;
            for (const host::KeyEvent& k : h.key_events())
              n += k.event == uint32_t(step.number) && k.parameter == uint32_t(step.second);
            if (n != step.count)
              fail(step, "key event " + std::to_string(step.number) + " with parameter " +
                             std::to_string(step.second) + " came " + std::to_string(n) + " times, expected " +
                             std::to_string(step.count));
            break;
          }
          case Step::NAMED_VALUE: {
            int32_t v = h.has_named(step.text) ? h.named(step.text) : 0;
            if (!h.has_named(step.text)) fail(step, "no named variable '" + step.text + "'");
            else if (v != step.number)
              fail(step, "'" + step.text + "' holds " + std::to_string(v) + ", expected " + std::to_string(step.number));
            break;
          }
          case Step::PIXEL: {
            const host::Frame& f = s.draw();
            if (step.x >= f.width || step.y >= f.height) {
              fail(step, "pixel " + std::to_string(step.x) + "," + std::to_string(step.y) + " lies outside the " +
                             std::to_string(f.width) + " x " + std::to_string(f.height) + " frame");
            } else if (f.pixel(step.x, step.y) != uint32_t(step.number)) {
              char msg[96];
              std::snprintf(msg, sizeof msg, "pixel %d,%d is %06x, expected %06llx", step.x, step.y,
                            f.pixel(step.x, step.y), step.number);
              fail(step, msg);
            }
            break;
          }
          case Step::FRAME_FILE: {
            std::string dir = sc.path.substr(0, sc.path.find_last_of("/\\") + 1);
            std::string file = step.text[0] == '/' || step.text.find(':') == 1 ? step.text : dir + step.text;
            host::Frame want;
            const host::Frame& got = s.draw();
            std::string error;
            if (!read_png(file, want, error)) fail(step, error);
            else if (want.width != got.width || want.height != got.height || want.rgba != got.rgba)
              fail(step, "the frame differs from " + step.text);
            break;
          }
        }
        break;
    }
    trace(step);
  }
  for (const std::string& f : h.faults()) failures.push_back(sc.path + ": host fault: " + f);
  return failures;
}

}  // namespace bench
