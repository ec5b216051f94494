// The scenario grammar's table and the parser that reads it.
#include "scenario/scenario.h"
#include "scenario/mouse_events.h"
#include "modfile/file_io.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>


namespace bench {
namespace fs = std::filesystem;
namespace {

// Splits at runs of whitespace, so no word is ever empty and a quoted or blank-holding name can't
// stay in one piece. Steps whose last argument may hold blanks, a frame label or a file name, take
// it from rest() instead.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Both bounds are included. On a refusal `out` may already hold the number that was out of range,
// so callers use it only after true. The base follows C's prefixes: "16" and "0x10" are the same
// number, and "010" is 8.
bool parse_int_in(const std::string& text, long long lo, long long hi, long long& out) {
  return parse_int(text, out) && out >= lo && out <= hi;
}

// The rest of the line after the first `skip` words.
std::string rest(const std::string& line, int skip) {
  // `at` moves to the blank behind each skipped word. For "expect frame a b.png" and a skip of 2
  // it goes 0, 6, 12; the rest then begins at 13 and is "a b.png", its inner blank kept.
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

// A value the parser reads back as the same double: the shortest
// decimal that round-trips, or nan, inf, -inf.
std::string value_text(double v) {
  // These are words parse_value knows. They are dealt with first because the digit search below
  // depends on v being equal to what is read back, which a NaN never is.
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char text[40];
  // A whole number as an author writes it: -2500, not -2.5e+03.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    // Below 1e15 a whole number has at most 15 digits, so it prints exactly and fits the buffer.
    // Negative zero comes out as "-0" and keeps its sign when read back.
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
  }
  // The fewest digits that read back as v, found from the shortest form
  // rather than by trying each count: a probe of the state routines writes
  // thousands of these. A tie can need one digit more.
  auto shortest = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific);
  // Counts the digits before the exponent: 2.5 is "2.5e+00" in scientific form, which gives 2.
  // to_chars writes no NUL, so the loop is bounded by the end pointer it returned.
  int digits = 0;
  for (const char* c = text; c < shortest.ptr && *c != 'e'; ++c) digits += *c >= '0' && *c <= '9';
  for (;; ++digits) {
    // One byte of the buffer is held back for the NUL that strtod and the returned string need.
    auto end = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::general, digits).ptr;
    *end = '\0';
    // 17 significant digits identify any double, so the search ends there at the latest and the
    // loop can't run on.
    if (digits >= 17 || std::strtod(text, nullptr) == v) return text;
  }
}

}  // namespace

// One step line as its parser sees it.
struct Line {
  // All four members are references to what parse_scenario_line was given or holds, so a Line must
  // not outlive that call. Parsers read the split words from `w`, and go to `text` only for
  // arguments that may contain blanks.
  const std::vector<std::string>& w;
  const std::string& text;
  Step& step;
  std::string& error;
  // The line has exactly n words, or the error says what the step takes.
  bool want(size_t n, const std::string& name, const char* usage) {
    // n counts the verb too, and for an expect step also the word after it: "click 10 20" is 3
    // words, "expect state 8192 1" is 4.
    if (w.size() == n) return true;
    error = "'" + name + "' takes " + usage;
    return false;
  }
  // Returns false so that a parser can set the message and refuse the line in one return
  // statement.
  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

namespace {

// Shared by set and tick: "tick 5" and "set 1 5" give the same kind, variable and value, and
// differ only in the source text kept. A tick line has no variable number, so its value is word 1,
// not word 2.
bool value_step(Line& l, bool tick) {
  long long n = 0;
  if (!l.want(tick ? 2 : 3, l.w[0], tick ? "a value" : "a variable number and a value")) return false;
  // Variable 0 is refused, and the upper bound is the largest uint32_t, so the cast below loses
  // nothing.
  if (!tick && !parse_int_in(l.w[1], 1, 0xffffffffLL, n))
    return l.fail("variable number '" + l.w[1] + "' is not a positive 32-bit number");
  l.step.kind = Step::SET;
  l.step.variable = tick ? 1 : uint32_t(n);
  const std::string& v = l.w[tick ? 1 : 2];
  if (!parse_value(v, l.step.value)) return l.fail("value '" + v + "' is not a number, nan, inf or -inf");
  return true;
}

// The table holds plain function pointers that take only a Line, so the flag is fixed by these two
// wrappers.
bool set_step(Line& l) { return value_step(l, false); }
bool tick_step(Line& l) { return value_step(l, true); }

bool named_step(Line& l) {
  long long n = 0;
  if (!l.want(3, "named", "a variable name and a 32-bit integer")) return false;
  // The value is signed: -1 is taken, while 0xffffffff is 4294967295 here and refused, so the cast
  // to int32_t never wraps.
  if (!parse_int_in(l.w[2], INT32_MIN, INT32_MAX, n)) return l.fail("value '" + l.w[2] + "' is not a 32-bit integer");
  l.step.kind = Step::NAMED;
  l.step.name = l.w[1];
  l.step.named_value = int32_t(n);
  return true;
}

bool click_step(Line& l) {
  long long x, y;
  if (l.w.size() == 4) {
    // Only a fourth word sets the event; with three words step.mouse_event keeps the value Step
    // starts with. The event is checked before the position, so a line wrong in both is told about
    // the event.
    if (!mouse_event_of(l.w[3], l.step.mouse_event))
      return l.fail("'" + l.w[3] + "' is no mouse event; a click is one of " + mouse_event_words());
  } else if (!l.want(3, "click", "X and Y, and at most a mouse event")) {
    return false;
  }
  // Negative positions and ones beyond the gauge's edge pass here; only the signed 16-bit range is
  // enforced. x and y have no starting value and may be read only once both calls have succeeded.
  if (!parse_int_in(l.w[1], -32768, 32767, x) || !parse_int_in(l.w[2], -32768, 32767, y))
    return l.fail("click position '" + l.w[1] + " " + l.w[2] + "' is not two pixel numbers");
  l.step.kind = Step::CLICK;
  l.step.x = int(x);
  l.step.y = int(y);
  return true;
}

bool update_step(Line& l) {
  // With more than two words want(2) can't hold, so this call serves only to set the error and
  // return false.
  if (l.w.size() > 2) return l.want(2, "update", "at most one count");
  long long n = 1;
  // A bare "update" skips this check and keeps n at 1. "update 0" is accepted as a step of no
  // updates.
  if (l.w.size() == 2 && !parse_int_in(l.w[1], 0, MAX_UPDATES, n))
    return l.fail("update count '" + l.w[1] + "' is not a number from 0 to " + std::to_string(MAX_UPDATES));
  l.step.kind = Step::UPDATE;
  l.step.updates = n;
  return true;
}

// The count goes in step.updates, the field update uses, so the kind tells the two apart. Here the
// count is required and 0 is refused.
bool clock_step(Line& l) {
  long long n = 0;
  if (!l.want(2, "clock", "a count of the clock's steps")) return false;
  if (!parse_int_in(l.w[1], 1, MAX_UPDATES, n))
    return l.fail("clock count '" + l.w[1] + "' is not a number from 1 to " + std::to_string(MAX_UPDATES));
  l.step.kind = Step::CLOCK;
  l.step.updates = n;
  return true;
}

bool service_step(Line& l) {
  long long n = 0;
  if (!l.want(2, "service", "a service number")) return false;
  // Any unsigned 32-bit number passes, whether or not it is a known service, so a scenario can
  // also send a gauge numbers it does not handle.
  if (!parse_int_in(l.w[1], 0, 0xffffffffLL, n)) return l.fail("service '" + l.w[1] + "' is not an unsigned 32-bit number");
  l.step.kind = Step::SERVICE;
  l.step.service = uint32_t(n);
  return true;
}

// For steps that carry nothing but their kind. The kind is a template argument because a table
// entry is a bare function pointer with no room for data; the verb for the error comes from the
// line itself.
template <Step::Kind K>
bool bare_step(Line& l) {
  if (!l.want(1, l.w[0], "nothing")) return false;
  l.step.kind = K;
  return true;
}

bool frame_step(Line& l) {
  l.step.kind = Step::FRAME;
  // The label may hold blanks or be missing, so this form accepts every line that starts with its
  // verb.
  l.step.label = rest(l.text, 1);
  return true;
}

bool expect_state(Line& l) {
  l.step.expect = Step::STATE;
  // Words 0 and 1 are "expect" and "state", so the arguments of this and the other expect forms
  // begin at word 2.
  if (!l.want(4, "expect state", "an image number and a state")) return false;
  long long image = 0, state = 0;
  if (!parse_int_in(l.w[2], 0, 0xffffffffLL, image) || !parse_int_in(l.w[3], -1, 1000, state))
    return l.fail("'expect state' takes an image number and a state from -1 up");
  l.step.image = uint32_t(image);
  l.step.state = int(state);
  return true;
}

bool expect_hidden(Line& l) {
  l.step.expect = Step::HIDDEN;
  if (!l.want(4, "expect hidden", "an image number and yes or no")) return false;
  long long image = 0;
  // Only the exact lower-case words pass, which lets the test for "yes" below treat whatever
  // remains as "no".
  if (!parse_int_in(l.w[2], 0, 0xffffffffLL, image) || (l.w[3] != "yes" && l.w[3] != "no"))
    return l.fail("'expect hidden' takes an image number and yes or no");
  l.step.image = uint32_t(image);
  l.step.hidden = l.w[3] == "yes";
  return true;
}

bool expect_key(Line& l) {
  l.step.expect = Step::KEY;
  if (!l.want(5, "expect key", "an event number, a parameter and a count")) return false;
  long long event = 0;
  // The parameter may be written signed or unsigned, from -2147483648 to 4294967295, and is kept
  // as written: -1 and 0xffffffff stay two different numbers in the step. A count of 0 expects
  // that no such event has come.
  if (!parse_int_in(l.w[2], 0, 0xffffffffLL, event) ||
      !parse_int_in(l.w[3], INT32_MIN, 0xffffffffLL, l.step.parameter) || !parse_int_in(l.w[4], 0, 1LL << 40, l.step.times))
    return l.fail("'expect key' takes an event number, a 32-bit parameter and a count");
  l.step.event = uint32_t(event);
  return true;
}

bool expect_named(Line& l) {
  l.step.expect = Step::NAMED_VALUE;
  if (!l.want(4, "expect named", "a variable name and a 32-bit integer")) return false;
  l.step.name = l.w[2];
  long long value = 0;
  if (!parse_int_in(l.w[3], INT32_MIN, INT32_MAX, value)) return l.fail("value '" + l.w[3] + "' is not a 32-bit integer");
  l.step.named_value = int32_t(value);
  return true;
}

bool expect_pixel(Line& l) {
  l.step.expect = Step::PIXEL;
  long long x, y, c;
  if (!l.want(5, "expect pixel", "X, Y and a colour RRGGBB")) return false;
  // The length is checked on its own because a short text such as "FFF" would otherwise parse as a
  // small number. The "0x" makes parse_int read hexadecimal, in either case of letter: "FF8000"
  // becomes 16744448.
  if (!parse_int_in(l.w[2], 0, 4095, x) || !parse_int_in(l.w[3], 0, 4095, y) || l.w[4].size() != 6 ||
      !parse_int_in("0x" + l.w[4], 0, 0xffffff, c))
    return l.fail("'expect pixel' takes X, Y and a colour RRGGBB");
  l.step.x = int(x);
  l.step.y = int(y);
  l.step.colour = uint32_t(c);
  return true;
}

// Why a reference's name would leave the scenario's folder, or "": the
// bench reads and writes it there, and a stranger's scenario must not
// name a file elsewhere.
std::string leaves_folder(const std::string& file) {
  // A colon as second character marks a Windows drive, which also covers forms with no slash after
  // it, such as "C:a.png".
  bool drive = file.size() > 1 && file[1] == ':';
  if (file[0] == '/' || file[0] == '\\' || drive)
    return "'expect frame' takes a PNG file in the scenario's folder, not the absolute path '" + file +
           "'; name it relative to the scenario";
  // Walks the parts between slashes of either kind. "a/../b.png" gives "a" and then "..", and is
  // refused even though it would end up in the folder again. A whole part is compared, so a name
  // like "a..b.png" passes.
  for (size_t at = 0; at <= file.size();) {
    size_t end = std::min(file.find_first_of("/\\", at), file.size());
    if (file.compare(at, end - at, "..") == 0)
      return "'expect frame' takes a PNG file in the scenario's folder, and '" + file +
             "' leaves it by '..'; put the PNG in the scenario's folder or below it";
    // After the last part `end` is the size, so this steps past it and ends the loop.
    at = end + 1;
  }
  return "";
}

bool expect_frame(Line& l) {
  l.step.expect = Step::FRAME_FILE;
  l.step.file = rest(l.text, 2);
  // Must come before leaves_folder, which looks at the first character of the name.
  if (l.step.file.empty()) return l.fail("'expect frame' takes a PNG file");
  std::string why = leaves_folder(l.step.file);
  if (!why.empty()) return l.fail(why);
  return true;
}

bool expect_sound(Line& l) {
  l.step.expect = Step::SOUND;
  const char* usage = "a resource name and played, played N or stopped";
  // Five words go on to the check of the count below; any other number but four is refused here.
  if (l.w.size() != 5 && !l.want(4, "expect sound", usage)) return false;
  if (l.w[3] != "played" && l.w[3] != "stopped") return l.fail(std::string("'expect sound' takes ") + usage);
  l.step.name = l.w[2];
  l.step.stopped = l.w[3] == "stopped";
  l.step.times = -1;  // played at least once
  // A count may follow "played" only. "played 0" is accepted and differs from a bare "played",
  // which leaves times at -1.
  if (l.w.size() == 5 && (l.step.stopped || !parse_int_in(l.w[4], 0, 1LL << 40, l.step.times)))
    return l.fail(std::string("'expect sound' takes ") + usage + ", N a count from 0");
  return true;
}

bool expect_silence(Line& l) {
  l.step.expect = Step::SILENCE;
  return l.want(2, "expect silence", "nothing");
}

// Every step of the language, in the order help shows them.
const StepForm GRAMMAR[] = {
    {"set", nullptr, "set VAR VALUE", "host variable VAR := VALUE (a number, nan, inf, -inf)", set_step},
    {"tick", nullptr, "tick VALUE", "the host's tick counter (variable 1) := VALUE", tick_step},
    {"named", nullptr, "named NAME INT", "named host variable NAME := INT", named_step},
    {"click", nullptr, "click X Y [EVENT]",
     "mouse event EVENT at X,Y in gauge pixels: left (the default), right, middle, left-double, right-double, "
     "left-release, right-release, move, wheel-up or wheel-down",
     click_step},
    {"update", nullptr, "update [N]", "N update calls (default 1)", update_step},
    {"clock", nullptr, "clock N",
     "N steps of the host's clock, as view runs it: the tick counter (variable 1) one up, an update and a frame, "
     "each",
     clock_step},
    {"service", nullptr, "service N", "service N to a version-800 gauge", service_step},
    {"install", nullptr, "install", "the host's install (version 800: the set-up service)", bare_step<Step::INSTALL>},
    {"kill", nullptr, "kill", "the host's kill (version 800: the release service)", bare_step<Step::KILL>},
    {"reset", nullptr, "reset", "the reset service of a version-800 gauge", bare_step<Step::RESET>},
    {"frame", nullptr, "frame LABEL", "draw a frame, labelled (sheet, run --frames)", frame_step},
    {"evaluate", nullptr, "evaluate",
     "the icons' state routines, as the host calls them before a frame (version 800: after the evaluate service)",
     bare_step<Step::EVALUATE>},
    {"expect", "state", "expect state ID S",
     "the icon with image ID, evaluated now (version 800: after the evaluate service, as a host does), has state S "
     "(-1 hidden)",
     expect_state},
    {"expect", "hidden", "expect hidden ID yes|no",
     "the element with image ID has HIDE_ELEMENT set, an icon once evaluated now (as for expect state)", expect_hidden},
    {"expect", "key", "expect key EVENT PARAM N", "N key events EVENT with PARAM so far", expect_key},
    {"expect", "named", "expect named NAME INT", "named host variable NAME holds INT", expect_named},
    {"expect", "pixel", "expect pixel X Y RRGGBB", "the frame the host draws now has that colour there",
     expect_pixel},
    {"expect", "frame", "expect frame FILE.png", "the frame drawn now equals FILE.png (in the scenario's folder)",
     expect_frame},
    {"expect", "sound", "expect sound NAME played [N]|stopped",
     "the gauge played (or stopped) its sound resource NAME in the steps since the last expect sound or silence "
     "(expect steps in a row share those steps); with N, played it exactly N times there",
     expect_sound},
    {"expect", "silence", "expect silence",
     "the gauge played no sound in the steps since the last expect sound or silence (a stop is no sound)",
     expect_silence},
};

// "set, tick, named, ..." or, for expect, "state, hidden, ...".
std::string known(bool expect) {
  std::vector<std::string> names;
  for (const StepForm& f : GRAMMAR) {
    // Keeps the expect rows when `expect` is true and the others when it is false; only expect
    // rows have a `what`.
    if (expect != (f.what != nullptr)) continue;
    std::string name = expect ? f.what : f.verb;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  // The expect rows were all passed over above, so their common verb is added once at the end.
  if (!expect) names.push_back("expect");
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

const std::vector<StepForm>& scenario_grammar() {
  // Copied from the array on the first call and kept for the life of the program, so callers may
  // hold the reference.
  static const std::vector<StepForm> table(std::begin(GRAMMAR), std::end(GRAMMAR));
  return table;
}

std::string scenario_grammar_help(const char* indent) {
  std::string out;
  size_t width = 0;
  // The longest form sets the column where meanings start. At 36 characters, "expect sound NAME
  // played [N]|stopped" puts it at 38, so "kill" is followed by 34 spaces.
  for (const StepForm& f : GRAMMAR) width = std::max(width, std::strlen(f.form));
  for (const StepForm& f : GRAMMAR)
    out += indent + std::string(f.form) + std::string(width + 2 - std::strlen(f.form), ' ') + f.meaning + "\n";
  return out;
}

// Takes one step only: blank lines and # comments are skipped by parse_scenario_text, and here
// they are errors. On false the step may be partly filled in and should be dropped.
bool parse_scenario_line(const std::string& line, Step& step, std::string& error) {
  std::vector<std::string> w = words(line);
  step.source = line;
  if (w.empty()) {
    error = "an empty step";
    return false;
  }
  Line l{w, line, step, error};
  bool expect = w[0] == "expect";
  // A bare "expect" leaves this empty, which matches no form and ends in the list of known
  // expectations.
  const std::string what = expect && w.size() > 1 ? w[1] : "";
  if (expect) step.kind = Step::EXPECT;
  // The first row that matches decides, and its parser's refusal is final. The verb is compared
  // first, and `what` only for expect lines, so the null `what` of other rows is never compared
  // with a string.
  for (const StepForm& f : GRAMMAR)
    if (w[0] == f.verb && (!expect || what == f.what)) return f.parse(l);
  if (expect) return l.fail("unknown expectation '" + what + "' (" + known(true) + ")");
  return l.fail("unknown step '" + w[0] + "' (" + known(false) + ")");
}

// Writes a step from its fields, not from its source, in a form parse_scenario_line reads.
// Defaults are left out, so the text can differ from what was written: "set 1 5" comes back as
// "tick 5", "update 1" as "update".
std::string format_step(const Step& s) {
  auto n = [](auto v) { return std::to_string(v); };
  switch (s.kind) {
    case Step::SET:
      return (s.variable == 1 ? "tick " : "set " + n(s.variable) + " ") + value_text(s.value);
    case Step::NAMED: return "named " + s.name + " " + n(s.named_value);
    case Step::CLICK: {
      const char* event = mouse_event_name(s.mouse_event);
      bool left = s.mouse_event == MOUSE_EVENT_NAMES[0].bit;
      // A left click is written without its event since that is the default; an event with no word
      // of its own has none to write either.
      return "click " + n(s.x) + " " + n(s.y) + (left || !event ? "" : std::string(" ") + event);
    }
    case Step::UPDATE: return s.updates == 1 ? "update" : "update " + n(s.updates);
    case Step::CLOCK: return "clock " + n(s.updates);
    case Step::SERVICE: return "service " + n(s.service);
    case Step::INSTALL: return "install";
    case Step::KILL: return "kill";
    case Step::RESET: return "reset";
    case Step::FRAME: return s.label.empty() ? "frame" : "frame " + s.label;
    case Step::EVALUATE: return "evaluate";
    // An expect step is told apart by its second field, in the switch below.
    case Step::EXPECT: break;
  }
  switch (s.expect) {
    case Step::STATE: return "expect state " + n(s.image) + " " + n(s.state);
    case Step::HIDDEN: return "expect hidden " + n(s.image) + (s.hidden ? " yes" : " no");
    case Step::KEY: return "expect key " + n(s.event) + " " + n(s.parameter) + " " + n(s.times);
    case Step::NAMED_VALUE: return "expect named " + s.name + " " + n(s.named_value);
    case Step::PIXEL: {
      char colour[8];
      // The mask limits the number to six digits, which fit the buffer with their NUL. Leading
      // zeros are kept because the parser demands six characters: 0x80 is "000080".
      std::snprintf(colour, sizeof colour, "%06X", s.colour & 0xffffff);
      return "expect pixel " + n(s.x) + " " + n(s.y) + " " + colour;
    }
    case Step::FRAME_FILE: return "expect frame " + s.file;
    case Step::SOUND:
      // The -1 that stands for "at least once" is not written, as the parser takes no negative
      // count.
      return "expect sound " + s.name + (s.stopped ? " stopped" : " played") + (s.times >= 0 ? " " + n(s.times) : "");
    case Step::SILENCE: return "expect silence";
  }
  return "";
}

// Goes from the coarse checks to the fine: folder, unreadable file, module, other binary data, and
// last the steps. `refusal` may be null; the message in `error` is set either way.
bool parse_scenario_file(const std::string& path, Scenario& out, std::string& error, ScenarioRefusal* refusal) {
  auto refused = [&](ScenarioRefusal why, std::string words) {
    if (refusal) *refusal = why;
    error = std::move(words);
    return false;
  };
  if (refusal) *refusal = ScenarioRefusal::none;
  std::error_code ec;
  // With the error code this doesn't throw. A path that does not exist is simply no folder, and
  // goes on to be refused as unreadable.
  if (fs::is_directory(modfile::utf8_path(path), ec))
    return refused(ScenarioRefusal::not_a_scenario,
                   "'" + path + "' is a folder, not a scenario; give a scenario file (.scn)");
  std::vector<uint8_t> bytes;
  std::string why;
  if (!modfile::read_file(path, bytes, why)) return refused(ScenarioRefusal::unreadable, "cannot open scenario '" + path + "'");
  // A module in the scenario's place: its bytes are no steps to quote.
  if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z')
    return refused(ScenarioRefusal::not_a_scenario, "'" + path +
                                                        "' is a gauge module, not a scenario; give the module "
                                                        "first and the scenario after it");
  // A NUL byte is the whole test for text. An empty file passes it and gives a scenario with no
  // steps.
  if (std::find(bytes.begin(), bytes.end(), uint8_t(0)) != bytes.end())
    return refused(ScenarioRefusal::not_a_scenario, "'" + path + "' is not a scenario: it is not text");
  if (!parse_scenario_text(std::string(bytes.begin(), bytes.end()), path, out, error))
    return refused(ScenarioRefusal::bad_step, error);
  return true;
}

bool parse_scenario_text(const std::string& text, const std::string& path, Scenario& out, std::string& error) {
  out.path = path;
  // With no path, errors read "12: what" instead of "FILE:12: what".
  const std::string at = path.empty() ? "" : path + ":";
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before blank lines and comments are skipped, so the number matches what an editor
    // shows.
    ++number;
    // getline leaves the carriage return of a CRLF line, which would otherwise end up in
    // step.source and in a frame label or file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // A fresh Step for each line, so no field carries over from the step before.
    Step step;
    step.line = number;
    std::string what;
    if (!parse_scenario_line(line.substr(first), step, what)) {
      error = at + std::to_string(number) + ": " + what;
      return false;
    }
    // Steps are appended, never cleared first: after an error `out` still holds the steps above
    // the bad line, and a Scenario used twice would hold both texts' steps.
    out.steps.push_back(step);
  }
  return true;
}

}  // namespace bench
