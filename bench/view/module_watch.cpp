// Looks at each module file when its folder changes (or every 100 ms where
// the system cannot tell); a file counts as built once its size and time
// stand still, for less time once its writer has closed it.
#include "view/module_watch.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace bench::view {
namespace {

namespace fs = std::filesystem;

constexpr auto POLL = std::chrono::milliseconds(100);
// A linker writes a file in parts: one that has not changed for this long
// is taken as finished. One its writer closed, or renamed into place, is
// whole unless written again at once.
constexpr auto SETTLED = std::chrono::milliseconds(300);
constexpr auto CLOSED_SETTLED = std::chrono::milliseconds(30);

struct Seen {
  bool exists = false;
  uintmax_t size = 0;
  fs::file_time_type time{};
  bool operator==(const Seen& o) const { return exists == o.exists && size == o.size && time == o.time; }
  bool operator!=(const Seen& o) const { return !(*this == o); }
};

Seen look(const std::string& path) {
  Seen s;
  std::error_code ec;
  s.size = fs::file_size(path, ec);
  if (ec) return {};
  s.time = fs::last_write_time(path, ec);
  if (ec) return {};
  s.exists = true;
  return s;
}

}  // namespace

ModuleWatch::ModuleWatch(std::vector<std::unique_ptr<LiveGauge>>& gauges) : gauges_(gauges) {
  std::vector<std::string> paths;
  for (auto& g : gauges_) paths.push_back(g->path());
  changes_told_ = changes_.open(paths);
  // The files as loaded are seen before view says its address, so that a
  // build which lands at once is a change and not the start.
  std::promise<void> looked;
  std::future<void> seen = looked.get_future();
  thread_ = std::thread([this, looked = std::move(looked)]() mutable { watch(looked); });
  seen.wait();
}

ModuleWatch::~ModuleWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  stop_.notify_all();
  changes_.wake();
  thread_.join();
}

void ModuleWatch::watch(std::promise<void>& looked) {
  using Clock = std::chrono::steady_clock;
  struct File {
    Seen loaded;  // what the module was last loaded from, or tried from
    Seen last;    // what the last look saw
    Clock::time_point since;  // when `last` was first seen
    bool closed = false;      // its writer has closed it since then
    Clock::duration settle() const { return closed ? CLOSED_SETTLED : SETTLED; }
  };
  auto now = Clock::now();
  std::vector<File> files;
  for (auto& g : gauges_) {
    Seen s = look(g->path());
    files.push_back({s, s, now});
  }
  looked.set_value();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // With the system's word of changes, a file that changed is looked at
    // again when it is due to have stood still; without, every POLL.
    std::vector<size_t> finished;
    if (changes_told_) {
      int due = -1;
      now = Clock::now();
      for (const File& f : files) {
        if (!f.last.exists || f.last == f.loaded) continue;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(f.since + f.settle() - now).count();
        int left = int(std::max<long long>(1, ms + 1));
        due = due < 0 ? left : std::min(due, left);
      }
      lock.unlock();
      finished = changes_.wait(due);
      lock.lock();
      if (quit_) break;
    } else if (stop_.wait_for(lock, POLL, [&] { return quit_; })) {
      break;
    }
    now = Clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
      File& f = files[i];
      bool closed = std::find(finished.begin(), finished.end(), i) != finished.end();
      Seen s = look(gauges_[i]->path());
      if (s != f.last) {
        f.last = s;
        f.since = now;
        f.closed = closed;
        if (s.exists && s != f.loaded) gauges_[i]->expect_build();
        continue;
      }
      f.closed = f.closed || closed;
      // A file taken away waits for its next build.
      if (!s.exists || s == f.loaded || now - f.since < f.settle()) continue;
      f.loaded = s;
      f.closed = false;
      gauges_[i]->reload_later();
    }
  }
}

}  // namespace bench::view
