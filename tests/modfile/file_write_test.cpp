// The one writer of the bench's files, against what can be in a file's
// place: nothing, a file, a link (to a file, dangling, to a folder), a
// folder, a pipe. Works in the test's own folder under ctest's.
#include "modfile/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileWrite, WritesOnlyWhereItsNameSays) {
  const fs::path work = fs::current_path() / "file_write_work";
  fs::remove_all(work);
  fs::create_directories(work / "folder");
  const fs::path victim = work / "victim.txt";
  std::ofstream(victim) << "the test's own file";
  enum Place { nothing, file, link_to_file, dangling_link, link_to_folder, folder, pipe };
  struct Case {
    const char* name;
    Place place;
    const char* says;  // nullptr: written
  } const cases[] = {
      {"new.png", nothing, nullptr},
      {"old.png", file, nullptr},
      {"link.png", link_to_file, "is a symbolic link, and the bench writes no file through a link"},
      {"dangling.png", dangling_link, "is a symbolic link"},
      {"linked-folder", link_to_folder, "is a symbolic link"},
      {"a-folder", folder, "is a folder, device or pipe"},
      {"a-pipe", pipe, "is a folder, device or pipe"},
  };
  for (const Case& c : cases) {
    const fs::path p = work / c.name;
    switch (c.place) {
      case nothing: break;
      case file:
        std::ofstream(p) << "before";
        fs::permissions(p, fs::perms(0640));
        break;
      case link_to_file: fs::create_symlink(victim, p); break;
      case dangling_link: fs::create_symlink(work / "nowhere", p); break;
      case link_to_folder: fs::create_directory_symlink(work / "folder", p); break;
      case folder: fs::create_directory(p); break;
      case pipe: ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); break;
    }
    std::string error;
    bool wrote = modfile::write_file(p.string(), std::string("after"), error);
    if (!c.says) {
      EXPECT_TRUE(wrote) << c.name << ": " << error;
      EXPECT_EQ(contents(p), "after") << c.name;
      if (c.place == file) {
        EXPECT_EQ(fs::status(p).permissions(), fs::perms(0640)) << "a replaced file keeps its mode";
      }
      continue;
    }
    EXPECT_FALSE(wrote) << c.name;
    // Built in steps: GCC 12 warns of a false overlap in "'" + path.
    std::string says = "'";
    says += p.string();
    says += "' ";
    says += c.says;
    EXPECT_EQ(error.rfind(says, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(contents(victim), "the test's own file") << c.name;
  }
  EXPECT_FALSE(fs::exists(work / "nowhere")) << "a dangling link's target was made";
  EXPECT_TRUE(fs::is_empty(work / "folder")) << "a file was written into the linked folder";
  // No fresh file is left behind, written or refused.
  for (const fs::directory_entry& e : fs::directory_iterator(work))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
  std::string error;
  EXPECT_FALSE(modfile::write_file((work / "missing" / "x.png").string(), std::string("x"), error));
  EXPECT_NE(error.find("cannot write '"), std::string::npos) << error;
}

}  // namespace
