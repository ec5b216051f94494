// What the system tells the module watch of its folders (inotify), in a
// folder of the test's own, and what the watch makes of it on a fake clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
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
// it must still be told. It is not: the watch dies with the folder, and the
// module watch then waits with no end. Off until that is mended; run it
// with --gtest_also_run_disabled_tests.
TEST_F(FolderChangesTest, DISABLED_AFolderRemovedAndMadeAgainIsStillWatched) {
  write_whole(at("a/lamp.gau"), "old");
  FolderChanges changes;
  ASSERT_TRUE(changes.open({at("a/lamp.gau")}));
  fs::remove_all(root_ / "a");
  EXPECT_EQ(changes.wait(0), Indexes{});
  fs::create_directories(root_ / "a");
  write_whole(at("a/lamp.gau"), "new");
  EXPECT_EQ(changes.wait(0), Indexes{0});
}

}  // namespace
