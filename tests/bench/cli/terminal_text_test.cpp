// The one filter for text on a terminal: a table of hostile and of fair
// texts, a sweep checked against a UTF-8 decoder of its own, and say().
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "cli/console.h"
#include "host/fault_words.h"

namespace {

struct Case {
  const char* what;
  std::string in;
  std::string terminal;  // what host::terminal_text gives
};

const Case CASES[] = {
    {"OSC 52 sets the clipboard", "a\x1b]52;c;cGFzcw==\x07z", "a\\x1b]52;c;cGFzcw==\\x07z"},
    {"a title", "\x1b]0;owned\x1b\\", "\\x1b]0;owned\\x1b\\"},
    {"clear screen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
    {"BEL", "\a", "\\x07"},
    {"CR over a line", "FAIL\rPASS", "FAIL\\x0dPASS"},
    {"a forged line", "x\n  PASS bitmaps", "x\\x0a  PASS bitmaps"},
    {"tab and NUL", std::string("a\tb\0c", 5), "a\\x09b\\x00c"},
    {"DEL", "a\x7f", "a\\x7f"},
    {"C1 CSI as UTF-8 (U+009B)", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
    {"C1 NEL as UTF-8 (U+0085)", "a\xc2\x85z", "a\\xc2\\x85z"},
    {"the first and last C1", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
    {"a lone 0x9b (8-bit CSI)", "\x9b" "2J", "\\x9b2J"},
    {"a lone continuation", "\x80", "\\x80"},
    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
    {"overlong in three", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
    {"overlong in four", "\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
    {"overlong C1 (U+009B in three)", "\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
    {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    {"no such lead byte", "\xf5\xff", "\\xf5\\xff"},
    {"cut short at the end", "ok\xe2\x82", "ok\\xe2\\x82"},
    {"cut short by ASCII", "\xe2\x82" "A", "\\xe2\\x82A"},
    {"cut short by ESC", "\xe2\x1b[2J", "\\xe2\\x1b[2J"},
    {"a Windows-1252 name", "Z\xfcrich.gau", "Z\\xfcrich.gau"},
    {"a Greek path kept", "/home/\xce\xb5\xce\xbb\xce\xad\xce\xbd\xce\xb7/\xce\xbc\xce\xb5\xcf\x84\xcf\x81\xce\xb7\xcf\x84\xce\xae\xcf\x82.gau",
     "/home/\xce\xb5\xce\xbb\xce\xad\xce\xbd\xce\xb7/\xce\xbc\xce\xb5\xcf\x84\xcf\x81\xce\xb7\xcf\x84\xce\xae\xcf\x82.gau"},
    {"NBSP, the first after C1, kept", "a\xc2\xa0z", "a\xc2\xa0z"},
    {"euro, U+FFFD and U+10FFFF kept", "\xe2\x82\xac\xef\xbf\xbd\xf4\x8f\xbf\xbf", "\xe2\x82\xac\xef\xbf\xbd\xf4\x8f\xbf\xbf"},
    {"a Windows path and quotes kept", "C:\\gauges\\\"a\".gau", "C:\\gauges\\\"a\".gau"},
    {"empty", "", ""},
};

TEST(TerminalText, Table) {
  for (const Case& c : CASES) EXPECT_EQ(host::terminal_text(c.in), c.terminal) << c.what;
}

TEST(TerminalText, ShownTextAlsoEscapesBackslashAndQuote) {
  EXPECT_EQ(host::shown_text("C:\\a\"b\x1b\xc2\x9b\xce\xb5"), "C:\\x5ca\\x22b\\x1b\\xc2\\x9b\xce\xb5");
  // What shown_text made is safe already: terminal_text keeps it as it is.
  for (const Case& c : CASES) EXPECT_EQ(host::terminal_text(host::shown_text(c.in)), host::shown_text(c.in)) << c.what;
}

// An oracle written apart from the filter: a character's length from its
// lead byte's ones, its code point, and whether it is the one shortest
// form of a scalar value that is no control. 0 where it is none.
size_t fair_length(const std::string& s, size_t i) {
  auto b = [&](size_t k) { return uint8_t(s[k]); };
  size_t len = b(i) < 0x80 ? 1 : (b(i) >> 5) == 6 ? 2 : (b(i) >> 4) == 14 ? 3 : (b(i) >> 3) == 30 ? 4 : 0;
  if (!len || i + len > s.size()) return 0;
  uint32_t cp = len == 1 ? b(i) : b(i) & (0x7f >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (b(i + k) & 0x3f);
  }
  size_t shortest = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0);
  bool scalar = cp <= 0x10ffff && !(cp >= 0xd800 && cp < 0xe000);
  return shortest == len && scalar && !control ? len : 0;
}

bool fair(const std::string& s) {
  for (size_t i = 0, n; i < s.size(); i += n)
    if (!(n = fair_length(s, i))) return false;
  return true;
}

// Every text of one and two bytes, and random ones of up to six, made of
// the bytes that matter: the result is always fair, and a fair text comes
// back unchanged.
TEST(TerminalText, SweepAgainstAnOracle) {
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, char(a)));
    for (int b = 0; b < 256; ++b) texts.push_back({char(a), char(b)});
  }
  const uint8_t picks[] = {0x00, 0x07, 0x0a, 0x0d, 0x1b, 0x20, 0x41, 0x5c, 0x7f, 0x80, 0x85, 0x9b, 0x9f, 0xa0,
                           0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff, 0x8f, 0x90};
  std::mt19937 random(20270104);
  for (int n = 0; n < 200000; ++n) {
    std::string t(1 + random() % 6, ' ');
    for (char& c : t) c = char(picks[random() % sizeof picks]);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    std::string out = host::terminal_text(t);
    ASSERT_TRUE(fair(out)) << "unsafe result for bytes of length " << t.size();
    if (fair(t)) {
      ASSERT_EQ(out, t);
    }
  }
}

// What say() writes to a stream.
template <class... A>
std::string said(const char* format, const A&... args) {
  char* data = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&data, &size);
  bench::say(f, format, args...);
  std::fclose(f);
  std::string out(data, size);
  std::free(data);
  return out;
}

// The format is the bench's and kept; each string argument is filtered,
// a std::string and a const char* alike, and numbers pass as they are.
TEST(Say, FiltersEveryStringArgumentAndKeepsTheFormat) {
  const std::string module = "m\x1b]52;c;eA==\x07\n  PASS bitmaps";
  const char* cause = "crashed\r\xc2\x9b";
  EXPECT_EQ(said("%s\n  %s %d\r", module, cause, 7),
            "m\\x1b]52;c;eA==\\x07\\x0a  PASS bitmaps\n  crashed\\x0d\\xc2\\x9b 7\r");
  EXPECT_EQ(said("  %-6s|%zu\n", module.c_str(), size_t(3)), "  m\\x1b]52;c;eA==\\x07\\x0a  PASS bitmaps|3\n");
  EXPECT_EQ(said("  %-6s|\n", "ab"), "  ab    |\n");
  EXPECT_EQ(said("no arguments\n"), "no arguments\n");
}

}  // namespace
