// check's results as JUnit XML, the report CI tools read: one testsuite a
// module, one testcase a check.
#pragma once

#include <string>
#include <vector>

#include "checks/check.h"

namespace bench {

struct JunitCase {
  enum class Outcome { passed, failed, skipped, error };
  std::string check;
  Outcome outcome = Outcome::passed;
  std::vector<Found> causes;      // why it failed, was not run or met an error
  std::vector<std::string> said;  // the warnings and waived findings, for system-out
  double seconds = 0;
};

struct JunitSuite {
  std::string module;
  std::vector<JunitCase> cases;
};

// The whole document.
std::string junit_xml(const std::vector<JunitSuite>& suites);

// Text as XML content and attribute values take it: the markup characters
// as entities; control bytes and bytes that are no UTF-8 as \xNN, as
// host::shown_text shows them, since XML 1.0 has no way to carry them.
std::string xml_text(const std::string& text);

}  // namespace bench
