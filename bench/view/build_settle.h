// When a new build of each module file is whole: the file's size and time
// must stand still, for less time once its writer has closed it. The caller
// gives the time and the look, so a test can give its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench::view {

// A linker writes a file in parts: one that has not changed for this long
// is taken as finished. One its writer closed, or renamed into place, is
// whole unless written again at once.
constexpr auto SETTLED = std::chrono::milliseconds(300);
constexpr auto CLOSED_SETTLED = std::chrono::milliseconds(30);

// A file as one look saw it.
struct FileLook {
  bool exists = false;
  uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  bool operator==(const FileLook& o) const { return exists == o.exists && size == o.size && time == o.time; }
  bool operator!=(const FileLook& o) const { return !(*this == o); }
};

// The file on disk; one that cannot be read is taken as missing.
FileLook look_file(const std::string& path);

class BuildSettle {
 public:
  using Clock = std::chrono::steady_clock;
  using Look = std::function<FileLook(const std::string&)>;
  // What a look found for one file.
  struct Step {
    bool building = false;  // it changed, and is not what was loaded
    bool whole = false;     // its build stood still long enough: reload it
  };

  // Sees each file as it is at `now`: what changes after that is a new build.
  BuildSettle(std::vector<std::string> paths, Clock::time_point now, Look look = look_file);
  // Looks at every file again; `closed` names, by index, those that a
  // writer closed or that were renamed into place since the last look.
  std::vector<Step> look_again(Clock::time_point now, const std::vector<size_t>& closed);
  // Milliseconds (at least 1) until a changed file is due to have stood
  // still, counted from `now`; -1 when no file waits.
  int due_ms(Clock::time_point now) const;

 private:
  struct File {
    FileLook loaded;  // what the module was last loaded from, or tried from
    FileLook last;    // what the last look saw
    Clock::time_point since;  // when `last` was first seen
    bool closed = false;      // its writer has closed it since then
    Clock::duration settle() const { return closed ? CLOSED_SETTLED : SETTLED; }
  };
  std::vector<std::string> paths_;
  Look look_;
  std::vector<File> files_;
};

}  // namespace bench::view
