// Sleeps until something changes in the folders of the module files, where
// the system can say so (inotify on Linux), instead of looking every 100 ms.
#pragma once

#include <string>
#include <vector>

namespace bench::view {

class FolderChanges {
 public:
  // Watches the folder of each file; false, and nothing watched, where
  // the system cannot (the caller then looks at its own pace).
  bool open(const std::vector<std::string>& files);
  ~FolderChanges();
  // Until a change in one of the folders, or wake().
  void wait();
  void wake();

 private:
  int notify_ = -1;
  int waker_ = -1;
};

}  // namespace bench::view
