/*
 * Turns scenario text into Step records, one for each line that holds a step. parse_scenario_file
 * reads the lines, drops blank ones and # comments, and gives the rest to parse_scenario_line,
 * which splits a line into words and picks a branch by the first; a line starting with expect goes
 * on to parse_expect. A branch checks the word count before it reads the arguments, and reports
 * the first problem through `error` with a false return. The file reader puts path and line number
 * before that message and stops there.
 */
#include "scenario.h"

#include <cmath>
#include <fstream>
#include <sstream>


namespace bench {
namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Callers must ignore `out` after false: a number outside the range has already been stored in it.
bool parse_int_in(const std::string& text, long long lo, long long hi, long long& out) {
  return parse_int(text, out) && out >= lo && out <= hi;
}

// The rest of the line after the first `skip` words.
std::string rest(const std::string& line, int skip) {
  // `at` moves to the end of each skipped word. With "frame  left side " and skip 1 it stops at 5,
  // the text begins at 7 and the result is "left side". Blanks inside the text survive, which
  // joining the split words would lose.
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
  // `n` counts every word, "expect" and the kind included, so "expect state 5 1" has 4. It must
  // pass before w[2] and later words are read.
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
    // The parameter may be written signed or unsigned, but the two spellings are stored as
    // different numbers: -1 stays -1 and 4294967295 stays 4294967295.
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
    // The length is tested as well as the value because a short word would also convert: "fff"
    // would pass as 0x000fff. "ff8000" gives 0xff8000.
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
    // Taken from the raw line, so a file name may contain blanks.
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

}  // namespace

// A branch writes just the fields its step uses, so `step` should come in fresh; after a false
// return it may be partly filled.
bool parse_scenario_line(const std::string& line, Step& step, std::string& error) {
  std::vector<std::string> w = words(line);
  step.source = line;
  if (w.empty()) {
    error = "an empty step";
    return false;
  }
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
    // tick is a set of variable 1: "tick 5" and "set 1 5" give the same variable and value.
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
    // With more than two words this want call cannot succeed; it is there to set the message and
    // return false.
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
    // A missing label is accepted and leaves the text empty, unlike the file of an expect frame
    // step.
    step.text = rest(line, 1);
    return true;
  }
  if (verb == "expect") return parse_expect(w, line, step, error);
  error = "unknown step '" + verb + "' (set, tick, named, click, update, service, install, kill, reset, frame, expect)";
  return false;
}

// Steps are appended to `out` without clearing it, and those before a bad line stay there after a
// failure.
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
    // getline leaves the \r of a CRLF line ending. Kept, it would make a blank line look like a
    // step, which then fails as an empty one.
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

}  // namespace bench
