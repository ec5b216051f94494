// What the system tells the module watch of its folders (inotify), in a
// folder of the test's own, and what the watch makes of it on a fake clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "view/build_settle.h"
#include "view/folder_changes.h"

namespace {

namespace fs = std::filesystem;
using bench::view::BuildSettle;
using bench::view::FolderChanges;
using Clock = BuildSettle::Clock;
using Indexes = std::vector<size_t>;

class FolderChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "folder-changes-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    root_ = name;
    fs::create_directories(root_ / "a");
    fs::create_directories(root_ / "b");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string at(const std::string& name) const { return (root_ / name).string(); }
  // A file opened for writing and written to, left open for the caller.
  static int begin_write(const std::string& path, const char* bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, bytes, strlen(bytes)), ssize_t(strlen(bytes)));
    return fd;
  }
  static void write_whole(const std::string& path, const char* bytes) { ::close(begin_write(path, bytes)); }

  fs::path root_;
};

// The events are queued by the calls that made them, so wait(0) reads
// them all with no sleep.
TEST_F(FolderChangesTest, ClosedAndRenamedFilesAreFinishedOthersAreNot) {
  write_whole(at("a/lamp.gau"), "old");
  write_whole(at("b/pane.gau"), "old");
  FolderChanges changes;
  ASSERT_TRUE(changes.open({at("a/lamp.gau"), at("b/pane.gau")}));
  EXPECT_EQ(changes.wait(0), Indexes{}) << "nothing happened yet";

  write_whole(at("a/lamp.gau"), "new");
  EXPECT_EQ(changes.wait(0), Indexes{0}) << "closed by its writer";

  int fd = begin_write(at("b/pane.gau"), "part");
  EXPECT_EQ(changes.wait(0), Indexes{}) << "still open";
  ASSERT_EQ(::close(fd), 0);
  EXPECT_EQ(changes.wait(0), Indexes{1}) << "closed at last";

  write_whole(at("a/lamp.gau"), "closed");
  fd = begin_write(at("a/lamp.gau"), "and written again");
  EXPECT_EQ(changes.wait(0), Indexes{}) << "written again after its close";
  ::close(fd);
  EXPECT_EQ(changes.wait(0), Indexes{0});

  write_whole(at("a/lamp.gau.tmp"), "renamed");
  EXPECT_EQ(changes.wait(0), Indexes{}) << "another file's close";
  fs::rename(at("a/lamp.gau.tmp"), at("a/lamp.gau"));
  EXPECT_EQ(changes.wait(0), Indexes{0}) << "renamed into place";

  write_whole(at("a/other.gau"), "x");
  write_whole(at("b/lamp.gau"), "x");
  EXPECT_EQ(changes.wait(0), Indexes{}) << "other files, and the same name in another folder";
}

TEST_F(FolderChangesTest, ALinkedFileIsWatchedWhereItLies) {
  write_whole(at("b/real.gau"), "old");
  fs::create_symlink(at("b/real.gau"), at("a/link.gau"));
  FolderChanges changes;
  ASSERT_TRUE(changes.open({at("a/link.gau")}));
  write_whole(at("b/real.gau"), "new");
  EXPECT_EQ(changes.wait(0), Indexes{0});
}

TEST_F(FolderChangesTest, WakeEndsAWaitWithNoEnd) {
  FolderChanges changes;
  ASSERT_TRUE(changes.open({at("a/lamp.gau")}));
  changes.wake();
  EXPECT_EQ(changes.wait(-1), Indexes{});  // would hang without the wake
  write_whole(at("a/lamp.gau"), "new");
  EXPECT_EQ(changes.wait(0), Indexes{0}) << "the wake was read, the watch still works";
}

// The whole path on a fake clock: the folder's word and the file's looks.
TEST_F(FolderChangesTest, AWriterClosingOrARenameSettlesIn30Ms) {
  const std::string lamp = at("a/lamp.gau");
  write_whole(lamp, "old");
  FolderChanges changes;
  ASSERT_TRUE(changes.open({lamp}));
  const Clock::time_point start{std::chrono::hours(1)};
  BuildSettle settle({lamp}, start);
  auto ms = [&](int n) { return start + std::chrono::milliseconds(n); };

  int fd = begin_write(lamp, "a new build, its first part");
  EXPECT_TRUE(settle.look_again(ms(0), changes.wait(0))[0].building);
  EXPECT_FALSE(settle.look_again(ms(200), changes.wait(0))[0].whole) << "still open";
  ASSERT_GT(::write(fd, "+", 1), 0);
  EXPECT_TRUE(settle.look_again(ms(250), changes.wait(0))[0].building) << "its second part";
  ::close(fd);
  EXPECT_FALSE(settle.look_again(ms(260), changes.wait(0))[0].whole);
  EXPECT_FALSE(settle.look_again(ms(279), changes.wait(0))[0].whole);
  EXPECT_TRUE(settle.look_again(ms(280), changes.wait(0))[0].whole) << "closed: 30 ms from its last part";

  write_whole(lamp + ".tmp", "the next build, whole");
  fs::rename(lamp + ".tmp", lamp);
  EXPECT_TRUE(settle.look_again(ms(1000), changes.wait(0))[0].building);
  EXPECT_TRUE(settle.look_again(ms(1030), changes.wait(0))[0].whole) << "renamed into place";
}

// A build tool may clean its output folder: once made again, a build in
// it must still be told.
TEST_F(FolderChangesTest, AFolderRemovedAndMadeAgainIsStillWatched) {
  write_whole(at("a/lamp.gau"), "old");
  FolderChanges changes;
  ASSERT_TRUE(changes.open({at("a/lamp.gau")}));
  fs::remove_all(root_ / "a");
  EXPECT_EQ(changes.wait(0), Indexes{});
  fs::create_directories(root_ / "a");
  write_whole(at("a/lamp.gau"), "new");
  EXPECT_EQ(changes.wait(0), Indexes{0});
}

// More events than the system keeps (a clean of a big output folder): the
// ones that said the folder went are lost, so every file is looked at.
TEST_F(FolderChangesTest, AFolderRemovedAmongTooManyEventsIsStillWatched) {
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  size_t most = 0;
  ASSERT_TRUE(limit >> most);
  write_whole(at("a/lamp.gau"), "old");
  FolderChanges changes;
  ASSERT_TRUE(changes.open({at("a/lamp.gau")}));
  for (size_t i = 0; i <= most / 2; ++i) write_whole(at("a/" + std::to_string(i)), "");  // two events each
  fs::remove_all(root_ / "a");
  fs::create_directories(root_ / "a");
  write_whole(at("a/lamp.gau"), "new");
  EXPECT_EQ(changes.wait(0), Indexes{0});
  write_whole(at("a/lamp.gau"), "newer");
  EXPECT_EQ(changes.wait(0), Indexes{0}) << "watched again";
}

// Folders removed, moved and made again under the watch, as a build tool
// cleaning its output does. Each step is some acts done at once, then what
// the watch tells; a step's looks are 40 ms apart on a fake clock, so a
// file is whole there only if its close was told.
struct Step {
  const char* acts;  // "; " between: rm DIR, mv FROM TO, mkdir DIR, write FILE, rename FILE; or none
  Indexes told;
};
struct Remade {
  const char* what;
  std::vector<const char*> files;  // watched, each there at the start
  std::vector<Step> steps;
};

const Remade REMADE[] = {
    {"removed, made again, then written", {"a/lamp.gau"}, {{"rm a", {}}, {"mkdir a", {}}, {"write a/lamp.gau", {0}}}},
    {"removed, made again and renamed into, at once", {"a/lamp.gau"}, {{"rm a; mkdir a; rename a/lamp.gau", {0}}}},
    {"removed, made again and written, at once", {"a/lamp.gau"}, {{"rm a; mkdir a; write a/lamp.gau", {0}}}},
    {"moved away and another made in its place",
     {"a/lamp.gau"},
     {{"mv a a.old", {}}, {"mkdir a", {}}, {"write a.old/lamp.gau", {}}, {"rename a/lamp.gau", {0}}}},
    {"moved away and another made and written, at once",
     {"a/lamp.gau"},
     {{"mv a a.old; mkdir a; write a/lamp.gau", {0}}, {"write a.old/lamp.gau", {}}}},
    {"its parent removed and made again with it, as rm -rf dist && mkdir -p dist/preview",
     {"d/p/lamp.gau"},
     {{"rm d", {}}, {"mkdir d/p", {}}, {"write d/p/lamp.gau", {0}}}},
    {"its parent removed and made again level by level",
     {"d/p/lamp.gau"},
     {{"rm d", {}}, {"mkdir d", {}}, {"mkdir d/p", {}}, {"rename d/p/lamp.gau", {0}}}},
    {"two levels up removed and made again, at once", {"d/p/q/lamp.gau"}, {{"rm d; mkdir d/p/q; write d/p/q/lamp.gau", {0}}}},
    {"the parent it is awaited in moved away",
     {"d/p/lamp.gau"},
     {{"rm d/p", {}}, {"mv d d.old", {}}, {"mkdir d.old/p; write d.old/p/lamp.gau", {}},
      {"mkdir d/p; write d/p/lamp.gau", {0}}}},
    {"two files of one folder", {"a/lamp.gau", "a/pane.gau"},
     {{"rm a", {}}, {"mkdir a; write a/pane.gau", {1}}, {"write a/lamp.gau", {0}}}},
    {"a folder inside another's, removed and made again",
     {"a/lamp.gau", "a/b/pane.gau"},
     {{"rm a/b", {}}, {"mkdir a/b; write a/b/pane.gau", {1}}, {"", {}}, {"write a/lamp.gau", {0}}}},
};

TEST_F(FolderChangesTest, FoldersRemovedMovedAndMadeAgainAreStillWatched) {
  int n = 0;
  for (const Remade& c : REMADE) {
    const fs::path base = root_ / ("case" + std::to_string(++n));
    auto at = [&](const std::string& name) { return (base / name).string(); };
    std::vector<std::string> files;
    for (const char* f : c.files) {
      files.push_back(at(f));
      fs::create_directories(fs::path(files.back()).parent_path());
      write_whole(files.back(), "old");
    }
    FolderChanges changes;
    ASSERT_TRUE(changes.open(files)) << c.what;
    const Clock::time_point start{std::chrono::hours(1)};
    BuildSettle settle(files, start);
    int ms = 0;
    size_t wholes = 0;
    auto look = [&](const Indexes& told) {
      for (const auto& step : settle.look_again(start + std::chrono::milliseconds(ms += 40), told)) wholes += step.whole;
    };
    for (const Step& s : c.steps) {
      std::istringstream acts(s.acts);
      for (std::string act; std::getline(acts, act, ';');) {
        std::istringstream words(act);
        std::string verb, path, to;
        words >> verb >> path >> to;
        if (verb == "rm") fs::remove_all(at(path));
        if (verb == "mv") fs::rename(at(path), at(to));
        if (verb == "mkdir") fs::create_directories(at(path));
        if (verb == "write") write_whole(at(path), "a new build");
        if (verb == "rename") {
          write_whole(at(path) + ".part", "a new build");
          fs::rename(at(path) + ".part", at(path));
        }
      }
      Indexes told = changes.wait(0);
      EXPECT_EQ(told, s.told) << c.what << ", after " << s.acts;
      EXPECT_TRUE(changes.all_watched()) << c.what << ", after " << s.acts << ": watched, not looked for by the clock";
      look(told);
    }
    look({});
    EXPECT_EQ(wholes, files.size()) << c.what << ": each file reloaded once, 40 ms after its build";
  }
}

}  // namespace
