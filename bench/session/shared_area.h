// The parent's side of the memory it shares with a child (protocol.h):
// a temporary file that both map, gone once both have let go of it.
#pragma once

#include <cstdint>
#include <string>

#include "session/protocol.h"

namespace bench {

class SharedArea {
 public:
  SharedArea() = default;
  ~SharedArea();
  SharedArea(const SharedArea&) = delete;
  SharedArea& operator=(const SharedArea&) = delete;

  // False with the reason when no such file can be made and mapped.
  bool create(std::string& error);
  protocol::SharedHeader& header() { return *static_cast<protocol::SharedHeader*>(view_); }
  const uint8_t* frames() const { return static_cast<const uint8_t*>(view_) + protocol::FRAMES_AT; }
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
