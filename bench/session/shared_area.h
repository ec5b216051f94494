// The parent's side of the memory it shares with a child (protocol.h):
// a temporary file, gone once both have let go of it, that the child maps
// and the parent reads and writes only by copies it checks.
#pragma once

#include <cstdint>
#include <string>

#include "wire/protocol.h"

namespace bench {

class SharedArea {
 public:
  SharedArea() = default;
  ~SharedArea();
  SharedArea(const SharedArea&) = delete;
  SharedArea& operator=(const SharedArea&) = delete;

  // False with the reason when no such file can be made.
  bool create(std::string& error);
#ifndef _WIN32
  // Takes instead the file a box made for it on its own disk, `path` as
  // this machine reaches it and `child_path` as the child names it: the
  // box's writes then stay on the box's disk. False with the reason.
  bool adopt(const std::string& path, const std::string& child_path, std::string& error);
#endif
  // The module can resize the file under the parent (a mapping of it would
  // then fault), so the parent only copies: each of these is false when the
  // file is no longer the size both sides agreed on, or the copy fell short.
  // The header as the child last wrote it.
  bool read_header(wire::SharedHeader& into) const;
  // `length` bytes from the start of the frame area.
  bool read_frames(void* into, size_t length) const;
  // `length` bytes at `offset` into the header.
  bool write_header(size_t offset, const void* bytes, size_t length);
  // The file as this machine names it, until unlink().
  const std::string& path() const { return path_; }
  // The file as the child names it, to map it too.
  const std::string& child_path() const { return child_path_; }
  // Once the child has mapped it, the file's name can go: nothing is left
  // behind however either side ends.
  void unlink();

 private:
  void* view_ = nullptr;
  std::string path_;
  std::string child_path_;
  intptr_t file_ = -1;
};

}  // namespace bench
