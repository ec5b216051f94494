// When the module watch takes a new build as whole, on a fake clock and a
// fake folder: each case is a script of looks at given times.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "view/build_settle.h"

namespace {

using bench::view::BuildSettle;
using bench::view::FileLook;
using Clock = BuildSettle::Clock;

// Serves both as the key in the fake folder's map and as the path handed to BuildSettle, so the
// two have to be the same string. No such file is opened: the looks come from the map alone.
const std::string MODULE = "gauges/lamp.gau";

// The folder as the watch sees it: a file's size and time, by path.
struct FakeFolder {
  // A path missing from the map is a file that is not there, so taking a file away is an erase.
  std::map<std::string, FileLook> files;
  // Stands in for the clock of the file times: each write gets the next whole second, so two
  // writes of the same size still look different.
  int writes = 0;
  void write(const std::string& path, uintmax_t size) {
    files[path] = {true, size, std::filesystem::file_time_type(std::chrono::seconds(++writes))};
  }
  // The lambda keeps a pointer to this folder and reads the map anew at each call, so later writes
  // are seen. The folder must outlive the BuildSettle that holds the look; the tests declare it
  // first for that.
  BuildSettle::Look look() {
    return [this](const std::string& path) {
      auto it = files.find(path);
      return it == files.end() ? FileLook{} : it->second;
    };
  }
};

// RESTORE puts back the size and time the file had when the watch began, unlike WRITE, which gives
// both new values.
enum class Act { NONE, WRITE, REMOVE, RESTORE };

// One step of a script: the act is done first, then the watch looks once at at_ms after the start.
// Two steps may share a time, as the two at 5000 do.
struct Look {
  int at_ms;
  Act act;
  bool closed;  // the folder told of a close or a rename into place
  // What that look must answer: building when it finds a new build begun, whole at the single look
  // where the build has settled. A file put back as it was loaded is neither.
  bool building, whole;
};

struct Case {
  const char* what;
  std::vector<Look> looks;
};

// The wait runs from the look that last found a change: 30 ms once a close is told, 300 ms without
// one. A build closed at 0 and replaced at 20 with no close is whole at 320, not at 30 or 50,
// because the second change drops the first one's close. Looks on both sides of a limit, such as
// 299 and 300, pin the edge, and looks after a reload show that it is told once.
const Case CASES[] = {
    {"a file closed by its writer counts after 30 ms",
     {{0, Act::WRITE, true, true, false}, {29, Act::NONE, false, false, false}, {30, Act::NONE, false, false, true},
      {1000, Act::NONE, false, false, false}}},
    {"a close told at a later look counts from the change",
     {{0, Act::WRITE, false, true, false}, {10, Act::NONE, true, false, false}, {29, Act::NONE, false, false, false},
      {30, Act::NONE, false, false, true}}},
    {"a file still open waits 300 ms",
     {{0, Act::WRITE, false, true, false}, {30, Act::NONE, false, false, false}, {299, Act::NONE, false, false, false},
      {300, Act::NONE, false, false, true}, {2000, Act::NONE, false, false, false}}},
    {"each part written starts the wait again",
     {{0, Act::WRITE, false, true, false}, {200, Act::WRITE, false, true, false}, {499, Act::NONE, false, false, false},
      {500, Act::NONE, false, false, true}}},
    {"a file replaced while settling loses its close",
     {{0, Act::WRITE, true, true, false}, {20, Act::WRITE, false, true, false}, {50, Act::NONE, false, false, false},
      {319, Act::NONE, false, false, false}, {320, Act::NONE, false, false, true}}},
    {"a file replaced and closed again settles from the new build",
     {{0, Act::WRITE, true, true, false}, {20, Act::WRITE, true, true, false}, {49, Act::NONE, false, false, false},
      {50, Act::NONE, false, false, true}}},
    {"a close of a file unchanged is no build",
     {{0, Act::NONE, true, false, false}, {30, Act::NONE, false, false, false}, {400, Act::NONE, true, false, false},
      {800, Act::NONE, false, false, false}}},
    {"a file taken away waits for its next build",
     {{0, Act::REMOVE, false, false, false}, {400, Act::NONE, true, false, false}, {5000, Act::NONE, false, false, false},
      {5000, Act::WRITE, true, true, false}, {5030, Act::NONE, false, false, true}}},
    {"a file taken away and put back as it was is no build",
     {{0, Act::REMOVE, false, false, false}, {10, Act::RESTORE, true, false, false}, {400, Act::NONE, false, false, false}}},
    {"a file taken away while settling is not reloaded",
     {{0, Act::WRITE, true, true, false}, {10, Act::REMOVE, false, false, false}, {400, Act::NONE, false, false, false}}},
    {"a build reverted to the file loaded is not reloaded",
     {{0, Act::WRITE, false, true, false}, {100, Act::RESTORE, true, false, false}, {500, Act::NONE, false, false, false}}},
    {"two builds in turn are each reloaded once",
     {{0, Act::WRITE, true, true, false}, {30, Act::NONE, false, false, true}, {100, Act::WRITE, false, true, false},
      {399, Act::NONE, false, false, false}, {400, Act::NONE, false, false, true}, {900, Act::NONE, true, false, false}}},
};

TEST(BuildSettle, Scripts) {
  for (const Case& c : CASES) {
    FakeFolder folder;
    folder.write(MODULE, 100);
    // Taken before any act of the script, so RESTORE brings back exactly the size and time that
    // BuildSettle saw when it was made.
    const FileLook loaded = folder.files[MODULE];
    const Clock::time_point start{std::chrono::hours(1)};
    // Folder and settler are made afresh for each case, so no state passes from one script to the
    // next.
    BuildSettle settle({MODULE}, start, folder.look());
    uintmax_t size = 100;
    for (const Look& l : c.looks) {
      // The size goes 101, 102 and so on, and never comes back to the 100 of the loaded file.
      if (l.act == Act::WRITE) folder.write(MODULE, ++size);
      if (l.act == Act::REMOVE) folder.files.erase(MODULE);
      if (l.act == Act::RESTORE) folder.files[MODULE] = loaded;
      std::vector<size_t> closed;
      // Closes are told as indexes into the list of paths given to the constructor; the only file
      // here is 0.
      if (l.closed) closed.push_back(0);
      auto steps = settle.look_again(start + std::chrono::milliseconds(l.at_ms), closed);
      // An assert, not an expect, since the lines below index the first step.
      ASSERT_EQ(steps.size(), 1u);
      EXPECT_EQ(steps[0].building, l.building) << c.what << ", at " << l.at_ms << " ms";
      EXPECT_EQ(steps[0].whole, l.whole) << c.what << ", at " << l.at_ms << " ms";
    }
  }
}

// The watch sleeps until due_ms: at that time the file must be whole, and
// the sleep no longer than its settling asks.
TEST(BuildSettle, DueIsWhenTheFileIsWhole) {
  struct Due {
    const char* what;
    bool closed;
    int least, most;
  };
  // The one millisecond between least and most leaves room for rounding up; a due time below least
  // would wake the watch before the file is whole.
  const Due dues[] = {{"closed", true, 30, 31}, {"open", false, 300, 301}};
  for (const Due& d : dues) {
    FakeFolder folder;
    folder.write(MODULE, 1);
    const Clock::time_point start{std::chrono::hours(1)};
    BuildSettle settle({MODULE}, start, folder.look());
    // -1 means that nothing is settling, so there is no time to wake for.
    EXPECT_EQ(settle.due_ms(start), -1) << d.what << ": nothing changed";
    folder.write(MODULE, 2);
    std::vector<size_t> closed;
    if (d.closed) closed.push_back(0);
    settle.look_again(start, closed);
    int due = settle.due_ms(start);
    EXPECT_GE(due, d.least) << d.what;
    EXPECT_LE(due, d.most) << d.what;
    // Asked again part way, it counts from the same change.
    EXPECT_EQ(settle.due_ms(start + std::chrono::milliseconds(20)), due - 20) << d.what;
    // Late, it still sleeps a little, never forever.
    EXPECT_EQ(settle.due_ms(start + std::chrono::seconds(5)), 1) << d.what;
    // The times asked about above reached 5 s, yet the file is still whole at due: due_ms only
    // answers, and look_again is what moves the state on.
    EXPECT_TRUE(settle.look_again(start + std::chrono::milliseconds(due), {})[0].whole) << d.what;
    EXPECT_EQ(settle.due_ms(start + std::chrono::milliseconds(due)), -1) << d.what << ": reloaded";
    folder.files.erase(MODULE);
    settle.look_again(start + std::chrono::seconds(1), {});
    EXPECT_EQ(settle.due_ms(start + std::chrono::seconds(1)), -1) << d.what << ": taken away";
  }
}

// Files are looked at one by one: a close names one file, and the sooner
// of two is the one due.
TEST(BuildSettle, FilesAreTheirOwn) {
  FakeFolder folder;
  const std::vector<std::string> paths = {"a/one.gau", "b/two.gau", "c/three.gau"};
  for (const auto& p : paths) folder.write(p, 10);
  const Clock::time_point start{std::chrono::hours(1)};
  BuildSettle settle(paths, start, folder.look());
  folder.write(paths[0], 11);
  folder.write(paths[2], 11);
  // The closes come out of order, and one names the second file, which did not change; that must
  // not start a build.
  auto steps = settle.look_again(start, {2, 1});
  EXPECT_TRUE(steps[0].building);
  EXPECT_FALSE(steps[1].building);
  EXPECT_TRUE(steps[2].building);
  // The third file was closed and is due at 30; the first, still without a close, would give 300.
  EXPECT_LE(settle.due_ms(start), 31);
  steps = settle.look_again(start + std::chrono::milliseconds(30), {});
  EXPECT_FALSE(steps[0].whole) << "the close was the third file's";
  EXPECT_FALSE(steps[1].whole) << "the second file never changed";
  EXPECT_TRUE(steps[2].whole);
  // With the third file done, the first is left: 300 less the 30 gone by is 270.
  EXPECT_GE(settle.due_ms(start + std::chrono::milliseconds(30)), 270);
  steps = settle.look_again(start + std::chrono::milliseconds(300), {});
  EXPECT_TRUE(steps[0].whole);
  EXPECT_FALSE(steps[2].whole);
}

}  // namespace
