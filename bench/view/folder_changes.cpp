// Changes in the module files' folders, from inotify where there is one.
#include "view/folder_changes.h"

#include <algorithm>
#include <filesystem>

#ifdef __linux__
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace bench::view {

namespace fs = std::filesystem;

#ifdef __linux__

namespace {

// A build writes the file in place or renames a new one over it; a folder
// removed or moved away ends its watch.
constexpr uint32_t EVENTS = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_TO |
                            IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A folder awaited is made or moved into its parent, which may go too.
// Apart, so that other work in the parent (a project's root) wakes no one.
constexpr uint32_t AWAIT = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// How often a folder that nothing can be watched for is looked for.
constexpr int LOOK_MS = 100;
// Folders made and removed under the watch as it is set: after this many
// tries, it is looked for at LOOK_MS.
constexpr int TRIES = 8;

bool missing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

bool FolderChanges::open(const std::vector<std::string>& files) {
  notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  awaits_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  waker_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  bool ok = notify_ >= 0 && awaits_ >= 0 && waker_ >= 0;
  for (size_t i = 0; ok && i < files.size(); ++i) {
    std::vector<fs::path> seen = {fs::path(files[i])};
    std::error_code ec;
    fs::path target = fs::canonical(files[i], ec);
    if (!ec && target != fs::absolute(files[i], ec)) seen.push_back(target);
    for (const fs::path& p : seen) {
      // Absolute, so that its parents can be walked if it goes.
      fs::path folder = fs::absolute(p, ec).parent_path();
      ok = ok && !ec;
      names_.push_back({folder.string(), p.filename().string(), i});
      if (ok) rewatch(names_.back());
    }
  }
  if (ok) return true;
  for (int fd : {notify_, awaits_, waker_})
    if (fd >= 0) close(fd);
  notify_ = awaits_ = waker_ = -1;
  names_.clear();
  return false;
}

FolderChanges::~FolderChanges() {
  for (int fd : {notify_, awaits_, waker_})
    if (fd >= 0) close(fd);
}

void FolderChanges::drop(int watch, int parent) {
  for (const Watched& w : names_) {
    if (w.watch == watch) watch = -1;
    if (w.parent == parent) parent = -1;
  }
  // Either fails for one the system ended: no matter.
  if (watch >= 0) inotify_rm_watch(notify_, watch);
  if (parent >= 0) inotify_rm_watch(awaits_, parent);
}

void FolderChanges::set_watches(Watched& w, int watch, int parent, std::string awaited) {
  int old_watch = w.watch, old_parent = w.parent;
  w.watch = watch;
  w.parent = parent;
  w.awaited = std::move(awaited);
  drop(old_watch, old_parent);
}

// Watches the folder, or while it is missing the nearest parent that is
// there, for the name that leads to it. True once the folder is watched.
bool FolderChanges::rewatch(Watched& w) {
  w.lost = false;
  for (int tries = 0; tries < TRIES; ++tries) {
    int watch = inotify_add_watch(notify_, w.folder.c_str(), EVENTS);
    if (watch >= 0) {
      set_watches(w, watch, -1, {});
      return true;
    }
    if (!missing(errno)) break;
    fs::path child = fs::path(w.folder).lexically_normal();
    fs::path up = child.parent_path();
    int parent;
    while ((parent = inotify_add_watch(awaits_, up.c_str(), AWAIT)) < 0 && missing(errno) && up != up.parent_path()) {
      child = up;
      up = up.parent_path();
    }
    if (parent < 0) break;
    set_watches(w, -1, parent, child.filename().string());
    // Made between the look and the watch, its making is not told: look again.
    std::error_code ec;
    if (!fs::is_directory(child, ec)) return false;
  }
  set_watches(w, -1, -1, {});
  return false;
}

bool FolderChanges::all_watched() const {
  return std::all_of(names_.begin(), names_.end(), [](const Watched& w) { return w.watch >= 0 || w.parent >= 0; });
}

std::vector<size_t> FolderChanges::wait(int timeout_ms) {
  std::vector<size_t> finished;
  if (!all_watched()) timeout_ms = timeout_ms < 0 ? LOOK_MS : std::min(timeout_ms, LOOK_MS);
  pollfd fds[3] = {{notify_, POLLIN, 0}, {awaits_, POLLIN, 0}, {waker_, POLLIN, 0}};
  int ready = poll(fds, 3, timeout_ms);
  alignas(inotify_event) char buffer[8192];
  // Each file's last event decides: one written again after its close is
  // not finished.
  std::vector<std::pair<size_t, bool>> last;
  for (int fd : {notify_, awaits_}) {
    for (ssize_t n; ready > 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + e->len);
        // Events were dropped: any watch may have ended, any file been closed.
        if (e->mask & IN_Q_OVERFLOW)
          for (Watched& w : names_) w.lost = true;
        const bool gone = e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT);
        for (Watched& w : names_) {
          if (fd == awaits_) {
            if (w.parent == e->wd && (gone || (e->len && w.awaited == e->name))) w.lost = true;
            continue;
          }
          if (gone && w.watch == e->wd) w.lost = true;
          if (e->len && w.watch == e->wd && w.name == e->name)
            last.push_back({w.index, (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0});
        }
      }
    }
  }
  // A folder back, or made anew: the file in it is looked at, as its close
  // came before the watch.
  for (Watched& w : names_) {
    if (!w.lost && (w.watch >= 0 || w.parent >= 0)) continue;
    std::error_code ec;
    if (rewatch(w) && fs::exists(fs::path(w.folder) / w.name, ec)) last.push_back({w.index, true});
  }
  for (size_t i = 0; i < last.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < last.size() && !later; ++j) later = last[j].first == last[i].first;
    if (!later && last[i].second) finished.push_back(last[i].first);
  }
  uint64_t woken;
  if (read(waker_, &woken, sizeof woken) < 0) woken = 0;
  return finished;
}

// The counter keeps its value until read, so a wake() that comes before wait() is not lost.
void FolderChanges::wake() {
  uint64_t one = 1;
  if (waker_ >= 0 && write(waker_, &one, sizeof one) < 0) return;
}

#else

bool FolderChanges::open(const std::vector<std::string>&) { return false; }
FolderChanges::~FolderChanges() = default;
std::vector<size_t> FolderChanges::wait(int) { return {}; }
void FolderChanges::wake() {}
bool FolderChanges::all_watched() const { return false; }

#endif

}  // namespace bench::view
