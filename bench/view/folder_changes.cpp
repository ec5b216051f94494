// Changes in the module files' folders, from inotify where there is one.
#include "view/folder_changes.h"

#include <filesystem>

#ifdef __linux__
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace bench::view {

#ifdef __linux__

// All or nothing: if a descriptor or a watch fails, both descriptors are closed and the names
// cleared.
bool FolderChanges::open(const std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  waker_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  bool ok = notify_ >= 0 && waker_ >= 0;
  // A build writes the file in place or renames a new one over it.
  const uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;
  for (size_t i = 0; ok && i < files.size(); ++i) {
    std::vector<fs::path> seen = {fs::path(files[i])};
    std::error_code ec;
    // A link's target is watched too, as a build that replaces it changes nothing in the link's
    // own folder. When the path cannot be resolved, only the path as given is watched.
    fs::path target = fs::canonical(files[i], ec);
    if (!ec && target != fs::absolute(files[i], ec)) seen.push_back(target);
    for (const fs::path& p : seen) {
      fs::path folder = p.parent_path();
      if (folder.empty()) folder = ".";
      // A folder watched already gives the same descriptor again, so files that share one are told
      // apart by name.
      int watch = inotify_add_watch(notify_, folder.c_str(), events);
      ok = ok && watch >= 0;
      names_.push_back({{watch, p.filename().string()}, i});
    }
  }
  if (ok) return true;
  if (notify_ >= 0) close(notify_);
  if (waker_ >= 0) close(waker_);
  notify_ = waker_ = -1;
  names_.clear();
  return false;
}

FolderChanges::~FolderChanges() {
  if (notify_ >= 0) close(notify_);
  if (waker_ >= 0) close(waker_);
}

std::vector<size_t> FolderChanges::wait(int timeout_ms) {
  std::vector<size_t> finished;
  pollfd fds[2] = {{notify_, POLLIN, 0}, {waker_, POLLIN, 0}};
  // A timeout and a failed poll both return an empty list, as does a bare wake().
  if (poll(fds, 2, timeout_ms) <= 0) return finished;
  alignas(inotify_event) char buffer[8192];
  // Each file's last event decides: one written again after its close is
  // not finished.
  std::vector<std::pair<size_t, bool>> last;
  // The descriptor does not block, so this drains the queue until read fails.
  for (ssize_t n; (n = read(notify_, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // Records vary in length: the name's bytes follow the fixed header.
      at += ssize_t(sizeof(inotify_event) + e->len);
      // Without a name the event is not about a file inside the folder.
      if (!e->len) continue;
      for (const auto& [where, index] : names_)
        if (where.first == e->wd && where.second == e->name)
          last.push_back({index, (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0});
    }
  }
  // Close, then modify of file 0 reports nothing; modify, then close reports it once.
  for (size_t i = 0; i < last.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < last.size() && !later; ++j) later = last[j].first == last[i].first;
    if (!later && last[i].second) finished.push_back(last[i].first);
  }
  uint64_t woken;
  // Reading resets the counter, so several wakes end one wait; left unread, it would end every
  // later poll at once.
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
// Returns at once whatever the timeout, so a caller looping on it must sleep by itself.
std::vector<size_t> FolderChanges::wait(int) { return {}; }
void FolderChanges::wake() {}

#endif

}  // namespace bench::view
