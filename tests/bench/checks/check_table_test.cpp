// The check table and the child's runs agree: every check that loads the
// module has a run in the child, and the child has no run the table lacks.
#include <gtest/gtest.h>

#include "checks/check.h"
#include "checks/hosted/hosted.h"

TEST(CheckTable, EveryCheckThatLoadsHasItsRunInTheChild) {
  for (const bench::Check& c : bench::all_checks()) {
    EXPECT_EQ(bench::hosted_check(c.name) != nullptr, c.loads) << c.name;
    EXPECT_TRUE(c.file || c.loads) << c.name << " has no part at all";
  }
  EXPECT_EQ(bench::hosted_check("no-such-check"), nullptr);
}
