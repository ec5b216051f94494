// The record of a check's steps: kept only while a check runs, updates in
// a row joined, and marked once it no longer fits.
#include <gtest/gtest.h>

#include <string>

#include "checks/hosted/step_record.h"

namespace {

// Lends the recorder a small buffer for the length of one test. The destructor ends the record
// before it takes the area away, so the recorder is not left with pointers into a dead object.
struct Area {
  char bytes[64] = {};
  volatile uint32_t used = 0;
  Area() { bench::set_step_record_area(bytes, sizeof bytes, &used); }
  ~Area() {
    bench::end_step_record();
    bench::set_step_record_area(nullptr, 0, nullptr);
  }
  // The counter holds either a length or the overflow mark, so the mark must be ruled out before
  // it is used as a length.
  std::string text() const { return used == bench::wire::STEPS_OVERFLOWED ? "overflowed" : std::string(bytes, used); }
};

bench::Step set(uint32_t id, double value) {
  bench::Step s;
  s.kind = bench::Step::SET;
  s.variable = id;
  s.value = value;
  return s;
}

bench::Step update(long long n) {
  bench::Step s;
  s.kind = bench::Step::UPDATE;
  s.updates = n;
  return s;
}

TEST(StepRecord, KeepsStepsOnlyWhileACheckRuns) {
  Area a;
  bench::record_step(set(5, 0.25));
  bench::record_probing(true);
  EXPECT_EQ(a.text(), "") << "nothing is kept before a check begins";
  bench::begin_step_record();
  bench::record_step(set(5, 0.25));
  bench::record_step(update(2));
  // Joins the update before it: 2 + 3 gives the single line "update 5".
  bench::record_step(update(3));
  bench::end_step_record();
  bench::record_step(set(6, 1));
  bench::record_unfit("a step no line makes");
  EXPECT_EQ(a.text(), "set 5 0.25\nupdate 5\n");
  bench::begin_step_record();
  EXPECT_EQ(a.text(), "") << "each check starts afresh";
}

TEST(StepRecord, MarksARecordThatOutgrowsItsArea) {
  Area a;
  bench::begin_step_record();
  // Each line, such as "set 1000 0.125" with its newline, takes 15 bytes. Four make 60 of the 64,
  // the fifth does not fit, and the steps after it must leave the mark standing.
  for (int i = 0; i < 10; ++i) bench::record_step(set(uint32_t(1000 + i), 0.125));
  EXPECT_EQ(a.text(), "overflowed");
}

}  // namespace
