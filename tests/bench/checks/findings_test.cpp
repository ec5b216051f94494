// The catalogue of findings holds together: IDs and names unique and
// well-formed, every row said in full and owned by a check of the table,
// every kind of host fault given a kind of finding, and the JUnit text
// escaped whatever a module wrote.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "checks/check.h"
#include "checks/findings.h"
#include "cli/junit_report.h"

namespace {

TEST(Findings, EveryRowHasOneWellFormedIdAndName) {
  std::set<std::string> ids, names;
  int last = 0;
  const std::regex kebab("[a-z0-9]+(-[a-z0-9]+)*");
  for (const bench::FindingKind& k : bench::all_findings()) {
    std::string id = bench::finding_id(k.id);
    EXPECT_TRUE(std::regex_match(id, std::regex("GB[0-9][0-9][0-9]"))) << id;
    EXPECT_GT(int(k.id), last) << id << " is out of order";
    last = int(k.id);
    EXPECT_TRUE(ids.insert(id).second) << id << " twice";
    EXPECT_TRUE(names.insert(k.name).second) << k.name << " twice";
    EXPECT_TRUE(std::regex_match(k.name, kebab)) << k.name;
    EXPECT_EQ(bench::find_finding(id), &k) << id;
    EXPECT_EQ(bench::finding_kind(k.id), &k) << id;
    EXPECT_FALSE(std::string(k.summary).empty()) << id;
    EXPECT_EQ(std::string(k.summary).find('\n'), std::string::npos) << id;
    EXPECT_GT(std::string(k.help).size(), 40u) << id << " says too little";
    // Its check is one of the table's, a list of them, or every one of a kind.
    std::string check = k.check;
    if (check.rfind("every check", 0) == 0) continue;
    std::stringstream list(check);
    for (std::string name; std::getline(list, name, ',');) {
      if (name[0] == ' ') name.erase(0, 1);
      EXPECT_NE(bench::find_check(name), nullptr) << id << " names no check '" << name << "'";
    }
  }
  EXPECT_EQ(bench::finding_id(bench::FindingId::none), "");
  EXPECT_EQ(bench::find_finding("GB999"), nullptr);
  EXPECT_EQ(bench::find_finding("gb053"), nullptr);
}

TEST(Findings, EveryHostFaultHasAKindOfFinding) {
  for (int k = 0; k <= int(host::LAST_FAULT_KIND); ++k) {
    EXPECT_NE(bench::finding_kind(bench::finding_of(host::FaultKind(k))), nullptr) << "fault kind " << k;
    EXPECT_EQ(bench::finding_of_number(k), bench::finding_of(host::FaultKind(k))) << "fault kind " << k;
  }
  // A number from the child that is no kind has no finding, rather than
  // one cast from it.
  for (int64_t k : {int64_t(-1), int64_t(host::LAST_FAULT_KIND) + 1, int64_t(1) << 40})
    EXPECT_EQ(bench::finding_of_number(k), bench::FindingId::none) << k;
  EXPECT_EQ(bench::finding_id(bench::finding_of_number(int64_t(host::FaultKind::state_value))), "GB103");
}

TEST(Findings, TheSameFindingGroupsByKindAndWords) {
  using bench::FindingId;
  std::vector<bench::Found> found = {{FindingId::trap, "a"}, {FindingId::hang, "a"}, {FindingId::trap, "a"}};
  std::vector<bench::Found> g = bench::grouped(found);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0], (bench::Found{FindingId::trap, "a (2 times)"}));
  EXPECT_EQ(g[1], (bench::Found{FindingId::hang, "a"}));
  // Past the most, one line a kind counts what is left of it.
  found = {{FindingId::trap, "1"}, {FindingId::trap, "2"}, {FindingId::hang, "3"}, {FindingId::trap, "4"}};
  g = bench::grouped(found, 1);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1], (bench::Found{FindingId::trap, "... and 2 more different findings"}));
  EXPECT_EQ(g[2], (bench::Found{FindingId::hang, "... and 1 more different findings"}));
}

TEST(JunitText, MarkupControlBytesAndBrokenUtf8AreEscaped) {
  EXPECT_EQ(bench::xml_text("a<b&c>\"d'"), "a&lt;b&amp;c&gt;&quot;d&apos;");
  EXPECT_EQ(bench::xml_text(std::string("t\tn\nz\0e\x7f", 8)), "t\\x09n\\x0az\\x00e\\x7f");
  // Whole UTF-8 stays; a lone, overlong or surrogate sequence does not.
  EXPECT_EQ(bench::xml_text("l\xc3\xa4mp \xe2\x82\xac"), "l\xc3\xa4mp \xe2\x82\xac");
  EXPECT_EQ(bench::xml_text("\xff\xc3"), "\\xff\\xc3");
  EXPECT_EQ(bench::xml_text("\xc0\xaf"), "\\xc0\\xaf");
  EXPECT_EQ(bench::xml_text("\xed\xa0\x80"), "\\xed\\xa0\\x80");
  EXPECT_EQ(bench::xml_text("\xef\xbf\xbf"), "\\xef\\xbf\\xbf");
}

}  // namespace
