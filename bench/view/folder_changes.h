// Sleeps until something changes in the folders of the module files, where
// the system can say so (inotify on Linux), instead of looking every 100 ms.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench::view {

class FolderChanges {
 public:
  // Watches the folder of each file (and of the file a link names); false,
  // and nothing watched, where the system cannot (the caller then looks
  // at its own pace).
  bool open(const std::vector<std::string>& files);
  ~FolderChanges();
  // Until a change in one of the folders, wake(), or `timeout_ms` (-1: no
  // end). The files, by their index in open()'s list, that a writer has
  // closed or that were renamed into place since the last call.
  std::vector<size_t> wait(int timeout_ms);
  void wake();

 private:
  int notify_ = -1;
  int waker_ = -1;
  // Watch, file name, the file's index.
  std::vector<std::pair<std::pair<int, std::string>, size_t>> names_;
};

}  // namespace bench::view
