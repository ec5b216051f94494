// The shared area on Linux: a file under $TMPDIR mapped shared, named for
// the wine child by its Z: drive, which wine maps to /.
#include "session/shared_area.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace bench {

// Makes a temporary file, sizes it and maps it shared, then derives the name the child opens it
// by. Each resource is stored in its member as soon as it exists, so after a failure the
// destructor releases what was made. The mapping outlasts the file's name, so unlink may run
// early, and running it again does nothing.
bool SharedArea::create(std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/gaugebench-XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot make the file the bench shares with the module's process in " + name.substr(0, name.rfind('/')) +
            ": " + std::strerror(errno);
    return false;
  }
  file_ = fd;
  path_ = name;
  // A new file is empty, and touching mapped pages beyond its end would raise SIGBUS.
  if (ftruncate(fd, off_t(protocol::SHARED_BYTES)) != 0) {
    error = "cannot size the file the bench shares with the module's process: " + std::string(std::strerror(errno));
    return false;
  }
  void* v = mmap(nullptr, protocol::SHARED_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (v == MAP_FAILED) {
    error = "cannot map the file the bench shares with the module's process: " + std::string(std::strerror(errno));
    return false;
  }
  view_ = v;
  // /tmp/gaugebench-abc123 becomes Z:\tmp\gaugebench-abc123.
  child_path_ = "Z:" + name;
  for (char& c : child_path_)
    if (c == '/') c = '\\';
  return true;
}

void SharedArea::unlink() {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

SharedArea::~SharedArea() {
  if (view_) munmap(view_, protocol::SHARED_BYTES);
  if (file_ >= 0) close(int(file_));
  unlink();
}

}  // namespace bench
