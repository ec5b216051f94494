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

bool FolderChanges::open(const std::vector<std::string>& files) {
  notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  waker_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  bool ok = notify_ >= 0 && waker_ >= 0;
  // A build writes the file in place or renames a new one over it.
  const uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;
  for (const std::string& f : files) {
    std::filesystem::path folder = std::filesystem::path(f).parent_path();
    if (folder.empty()) folder = ".";
    ok = ok && inotify_add_watch(notify_, folder.c_str(), events) >= 0;
  }
  if (ok) return true;
  if (notify_ >= 0) close(notify_);
  if (waker_ >= 0) close(waker_);
  notify_ = waker_ = -1;
  return false;
}

FolderChanges::~FolderChanges() {
  if (notify_ >= 0) close(notify_);
  if (waker_ >= 0) close(waker_);
}

void FolderChanges::wait() {
  pollfd fds[2] = {{notify_, POLLIN, 0}, {waker_, POLLIN, 0}};
  if (poll(fds, 2, -1) <= 0) return;
  char buffer[4096];
  while (read(notify_, buffer, sizeof buffer) > 0) {
  }
}

void FolderChanges::wake() {
  uint64_t one = 1;
  if (waker_ >= 0 && write(waker_, &one, sizeof one) < 0) return;
}

#else

bool FolderChanges::open(const std::vector<std::string>&) { return false; }
FolderChanges::~FolderChanges() = default;
void FolderChanges::wait() {}
void FolderChanges::wake() {}

#endif

}  // namespace bench::view
