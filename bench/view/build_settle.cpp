// Deciding, look by look, when a module file's new build is whole.
#include "view/build_settle.h"

#include <algorithm>

namespace bench::view {

namespace fs = std::filesystem;

// Each file keeps two looks, the one last reported whole and the latest. A build waits while the
// two differ, and a further change starts its wait again. look_again moves this state on; due_ms
// only reads it, to tell when another look is worth taking.
FileLook look_file(const std::string& path) {
  FileLook s;
  std::error_code ec;
  s.size = fs::file_size(path, ec);
  if (ec) return {};
  s.time = fs::last_write_time(path, ec);
  if (ec) return {};
  s.exists = true;
  return s;
}

BuildSettle::BuildSettle(std::vector<std::string> paths, Clock::time_point now, Look look)
    : paths_(std::move(paths)), look_(std::move(look)) {
  for (const std::string& p : paths_) {
    FileLook s = look_(p);
    files_.push_back({s, s, now});
  }
}

int BuildSettle::due_ms(Clock::time_point now) const {
  int due = -1;
  for (const File& f : files_) {
    if (!f.last.exists || f.last == f.loaded) continue;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(f.since + f.settle() - now).count();
    // The cast drops part of a millisecond, so one is added: 299.6 ms left gives 300, not an early
    // wake at 299.
    int left = int(std::max<long long>(1, ms + 1));
    due = due < 0 ? left : std::min(due, left);
  }
  return due;
}

std::vector<BuildSettle::Step> BuildSettle::look_again(Clock::time_point now, const std::vector<size_t>& closed_ones) {
  std::vector<Step> steps(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    File& f = files_[i];
    bool closed = std::find(closed_ones.begin(), closed_ones.end(), i) != closed_ones.end();
    FileLook s = look_(paths_[i]);
    if (s != f.last) {
      f.last = s;
      f.since = now;
      // Assigned, not merged: a close seen before this change says nothing of the new contents.
      f.closed = closed;
      steps[i].building = s.exists && s != f.loaded;
      continue;
    }
    f.closed = f.closed || closed;
    // A file taken away waits for its next build.
    if (!s.exists || s == f.loaded || now - f.since < f.settle()) continue;
    // Taken as loaded before any reload, so a build that fails is not reported again unchanged.
    f.loaded = s;
    f.closed = false;
    steps[i].whole = true;
  }
  return steps;
}

}  // namespace bench::view
