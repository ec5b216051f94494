// Looks at each module file when its folder changes (or every 100 ms where
// the system cannot tell); a file counts as built once its size and time stand still.
#include "view/module_watch.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace bench::view {
namespace {

namespace fs = std::filesystem;

constexpr auto POLL = std::chrono::milliseconds(100);
// A linker writes a file in parts: one that has not changed for this long
// is taken as finished.
constexpr auto SETTLED = std::chrono::milliseconds(300);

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
  thread_ = std::thread([this] { watch(); });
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

void ModuleWatch::watch() {
  struct File {
    Seen loaded;  // what the module was last loaded from, or tried from
    Seen last;    // what the last look saw
    std::chrono::steady_clock::time_point since;  // when `last` was first seen
  };
  auto now = std::chrono::steady_clock::now();
  std::vector<File> files;
  for (auto& g : gauges_) {
    Seen s = look(g->path());
    files.push_back({s, s, now});
  }
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A file that changed is looked at every POLL until it stands still;
    // with none, the system's word of a change is waited for.
    bool settling = false;
    for (const File& f : files) settling = settling || (f.last.exists && f.last != f.loaded);
    if (changes_told_ && !settling) {
      lock.unlock();
      changes_.wait();
      lock.lock();
      if (quit_) break;
    } else if (stop_.wait_for(lock, POLL, [&] { return quit_; })) {
      break;
    }
    now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < files.size(); ++i) {
      File& f = files[i];
      Seen s = look(gauges_[i]->path());
      if (s != f.last) {
        f.last = s;
        f.since = now;
        continue;
      }
      // A file taken away waits for its next build.
      if (!s.exists || s == f.loaded || now - f.since < SETTLED) continue;
      f.loaded = s;
      gauges_[i]->reload_later();
    }
  }
}

}  // namespace bench::view
