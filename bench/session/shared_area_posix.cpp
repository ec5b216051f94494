// The shared area on Linux: a file that the wine child maps, named for it
// by its Z: drive, which wine maps to /; under $TMPDIR, or on the disk of
// the child's box. The parent never maps
// it: the box can truncate it, and a read of a mapping past its end is a
// SIGBUS.
#include "session/shared_area.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "session/cleanup.h"

namespace bench {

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
  remember_leftover(Leftover::file, path_);
  if (ftruncate(fd, off_t(wire::SHARED_BYTES)) != 0) {
    error = "cannot size the file the bench shares with the module's process: " + std::string(std::strerror(errno));
    return false;
  }
  child_path_ = "Z:" + name;
  for (char& c : child_path_)
    if (c == '/') c = '\\';
  return true;
}

bool SharedArea::adopt(const std::string& path, const std::string& child_path, std::string& error) {
  int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != wire::SHARED_BYTES) {
    error = "cannot open the file the bench shares with the module's process on its sandbox's disk (" + path + "): " +
            (fd < 0 ? std::strerror(errno) : "it is not the file the box made");
    if (fd >= 0) close(fd);
    return false;
  }
  file_ = fd;
  child_path_ = child_path;
  return true;
}

namespace {

// The file as both sides made it: shrunk or grown, it is the module's doing.
bool sized(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && uint64_t(st.st_size) == wire::SHARED_BYTES;
}

// All `length` bytes at `at`, or false.
bool copy_in(int fd, void* into, size_t length, off_t at) {
  auto* p = static_cast<char*>(into);
  while (length > 0) {
    ssize_t n = pread(fd, p, length, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, at += n, length -= size_t(n);
  }
  return true;
}

}  // namespace

bool SharedArea::read_header(wire::SharedHeader& into) const {
  return file_ >= 0 && sized(int(file_)) && copy_in(int(file_), &into, sizeof into, 0);
}

bool SharedArea::read_frames(void* into, size_t length) const {
  return file_ >= 0 && length <= wire::FRAME_AREA_BYTES && sized(int(file_)) &&
         copy_in(int(file_), into, length, off_t(wire::FRAMES_AT));
}

bool SharedArea::write_header(size_t offset, const void* bytes, size_t length) {
  if (file_ < 0 || offset > wire::FRAMES_AT || length > wire::FRAMES_AT - offset || !sized(int(file_))) return false;
  auto* p = static_cast<const char*>(bytes);
  while (length > 0) {
    ssize_t n = pwrite(int(file_), p, length, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n, offset += size_t(n), length -= size_t(n);
  }
  return true;
}

void SharedArea::unlink() {
  if (!path_.empty()) ::unlink(path_.c_str());
  if (!path_.empty()) forget_leftover(Leftover::file, path_);
  path_.clear();
}

SharedArea::~SharedArea() {
  if (file_ >= 0) close(int(file_));
  unlink();
}

}  // namespace bench
