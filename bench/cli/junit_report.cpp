// The JUnit XML of a check run, escaped so that no module's text can
// break it.
#include "cli/junit_report.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "modfile/file_io.h"

namespace bench {
namespace {

// The length of the UTF-8 sequence at `at` that XML 1.0 takes, or 0.
size_t utf8_length(const std::string& s, size_t at) {
  // Past the end this gives 0, which is no continuation byte, so a sequence cut short by the end
  // of the text fails in the loop below instead of reading outside the string.
  const auto byte = [&](size_t i) { return i < s.size() ? uint8_t(s[i]) : 0; };
  uint8_t b = byte(at);
  // The lead byte alone tells the length. 0xc0 and 0xc1 give 0, as they could begin only overlong
  // forms; 0xf5 and above land in the 3 branch, and the next line turns them away.
  size_t n = b >= 0xf0 && b <= 0xf4 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 && b < 0xe0 ? 2 : 0;
  if (!n || (n == 3 && b >= 0xf0)) return 0;
  // The mask keeps the lead byte's own bits of the code, 0x0f when n is 3. For e2 82 ac, code goes
  // 0x2, 0x82, 0x20ac, six bits a step.
  uint32_t code = b & (0x7f >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3f);
  }
  // A form longer than its code needs is refused: e0 80 80 gives code 0, below 0x800. Two bytes
  // need no such test, since their lead byte is at least 0xc2.
  bool shortest = (n == 3 && code >= 0x800) || (n == 4 && code >= 0x10000) || n == 2;
  // XML 1.0 admits neither surrogates nor 0xfffe and 0xffff, even in well-formed bytes; one of
  // them would make a parser reject the whole report.
  bool allowed = code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) && code != 0xfffe && code != 0xffff;
  return shortest && allowed ? n : 0;
}

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

// A class name for the module's checks: the file's name without its
// extension, as a dotted name takes it.
std::string class_name(const std::string& module) {
  // "my lamp.v2.gau" gives gaugebench.my_lamp_v2: a dot inside the stem is replaced too, so the
  // only dot left is the prefix's. A letter of several UTF-8 bytes gives one underscore a byte.
  std::string stem = modfile::utf8_of(modfile::utf8_path(module).stem()), out = "gaugebench.";
  for (char c : stem) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    out += plain ? c : '_';
  }
  return out;
}

std::string cause_line(const Found& f) { return f.id == FindingId::none ? f.text : finding_id(f.id) + " " + f.text; }

}  // namespace

std::string xml_text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint8_t b = uint8_t(text[i]);
    if (b >= 0x80) {
      if (size_t n = utf8_length(text, i)) {
        out.append(text, i, n);
        i += n;
        continue;
      }
    }
    // The byte is stepped over before the switch, because each continue there goes straight to the
    // loop's next round. A bad byte is passed alone, so markup right after it is still escaped.
    ++i;
    switch (b) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
    }
    // Line feeds and tabs are escaped as well, so the raw line ends in the report are those
    // junit_xml adds itself.
    if (b >= 0x20 && b < 0x7f) {
      out += char(b);
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02x", b);
      out += esc;
    }
  }
  return out;
}

std::string junit_xml(const std::vector<JunitSuite>& suites) {
  using O = JunitCase::Outcome;
  struct Counts {
    size_t tests = 0, failures = 0, errors = 0, skipped = 0;
    double seconds = 0;
    void add(const JunitCase& c) {
      ++tests;
      failures += c.outcome == O::failed;
      errors += c.outcome == O::error;
      skipped += c.outcome == O::skipped;
      seconds += c.seconds;
    }
    std::string attributes() const {
      return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
             std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) + "\" time=\"" + seconds_text(seconds) +
             "\"";
    }
  };
  Counts all;
  std::string body;
  for (const JunitSuite& s : suites) {
    Counts of;
    std::string cases;
    for (const JunitCase& c : s.cases) {
      of.add(c);
      cases += "    <testcase name=\"" + xml_text(c.check) + "\" classname=\"" + xml_text(class_name(s.module)) +
               "\" time=\"" + seconds_text(c.seconds) + "\"";
      std::string inside;
      std::string first = c.causes.empty() ? "" : c.causes[0].text;
      std::string lines;
      for (const Found& f : c.causes) lines += xml_text(cause_line(f)) + "\n";
      if (c.outcome == O::failed) {
        std::string type = c.causes.empty() || c.causes[0].id == FindingId::none ? "fail" : finding_id(c.causes[0].id);
        inside += "      <failure message=\"" + xml_text(first) + "\" type=\"" + type + "\">" + lines + "</failure>\n";
      } else if (c.outcome == O::error) {
        inside += "      <error message=\"" + xml_text(first) + "\" type=\"bench\">" + lines + "</error>\n";
      } else if (c.outcome == O::skipped) {
        inside += "      <skipped message=\"" + xml_text(first) + "\"/>\n";
      }
      if (!c.said.empty()) {
        inside += "      <system-out>";
        for (const std::string& l : c.said) inside += xml_text(l) + "\n";
        inside += "</system-out>\n";
      }
      cases += inside.empty() ? "/>\n" : ">\n" + inside + "    </testcase>\n";
    }
    all.tests += of.tests, all.failures += of.failures, all.errors += of.errors, all.skipped += of.skipped;
    all.seconds += of.seconds;
    body += "  <testsuite name=\"" + xml_text(s.module) + "\"" + of.attributes() + ">\n" + cases + "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"gaugebench check\"" + all.attributes() +
         ">\n" + body + "</testsuites>\n";
}

}  // namespace bench
