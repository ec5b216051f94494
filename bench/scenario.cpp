#include "scenario.h"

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
  if (verb == "set") {
    if (!want(3, "a variable number and a value")) return false;
    if (!parse_int(w[1], n) || n <= 0 || n > 0xffffffffLL) {
      error = "variable number '" + w[1] + "' is not a positive 32-bit number";
      return false;
    }
    step.kind = Step::SET;
    step.variable = uint32_t(n);
    if (!parse_value(w[2], step.value)) {
      error = "value '" + w[2] + "' is not a number, nan, inf or -inf";
      return false;
    }
    return true;
  }
  if (verb == "named") {
    if (!want(3, "a variable name and a 32-bit integer")) return false;
    if (!parse_int(w[2], n) || n < INT32_MIN || n > INT32_MAX) {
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
    if (!parse_int(w[1], x) || !parse_int(w[2], y) || x < -32768 || x > 32767 || y < -32768 || y > 32767) {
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
    if (w.size() == 2 && (!parse_int(w[1], n) || n < 0 || n > 100000000)) {
      error = "update count '" + w[1] + "' is not a number from 0 to 100000000";
      return false;
    }
    step.kind = Step::UPDATE;
    step.number = n;
    return true;
  }
  if (verb == "frame") {
    step.kind = Step::FRAME;
    size_t at = line.find("frame") + 5;
    size_t begin = line.find_first_not_of(" \t", at);
    step.text = begin == std::string::npos ? "" : line.substr(begin);
    while (!step.text.empty() && (step.text.back() == ' ' || step.text.back() == '\r')) step.text.pop_back();
    return true;
  }
  error = "unknown step '" + verb + "' (set, named, click, update, frame)";
  return false;
}

bool parse_scenario_file(const std::string& path, std::vector<Step>& steps, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open scenario '" + path + "'";
    return false;
  }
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
    steps.push_back(step);
  }
  return true;
}

void run_steps(Session& s, const std::vector<Step>& steps, const FrameSink& sink) {
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::SET: s.host.set_variable(step.variable, step.value); break;
      case Step::NAMED: s.host.named(step.text) = int32_t(step.number); break;
      case Step::CLICK: s.host.click(step.x, step.y); break;
      case Step::UPDATE:
        for (long long i = 0; i < step.number; ++i) s.host.update();
        break;
      case Step::FRAME: sink(step, s.draw()); break;
    }
  }
}

}  // namespace bench
