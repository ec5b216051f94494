// Sleeps until something changes in the folders of the module files, where
// the system can say so (inotify on Linux), instead of looking every 100 ms.
#pragma once

#include <string>
#include <vector>

namespace bench::view {

class FolderChanges {
 public:
  // Watches the folder of each file (and of the file a link names); false,
  // and nothing watched, where the system has no such word (the caller
  // then looks at its own pace). A folder that is missing, or is removed
  // or moved away later, is awaited in its nearest parent that exists.
  bool open(const std::vector<std::string>& files);
  ~FolderChanges();
  // Until a change in one of the folders, wake(), or `timeout_ms` (-1: no
  // end). The files, by their index in open()'s list, that a writer has
  // closed or that were renamed into place since the last call, and those
  // found in a folder watched again (their close may have come first).
  std::vector<size_t> wait(int timeout_ms);
  void wake();
  // Every folder, or the parent it is awaited in, is watched: wait() wakes
  // for changes only. Else it also looks every 100 ms for those it cannot.
  bool all_watched() const;

 private:
  struct Watched {
    std::string folder, name;
    size_t index;
    int watch = -1;          // on the folder, while it is there
    int parent = -1;         // on its nearest parent that is, while it is not
    std::string awaited{};   // the name in that parent that leads to it
    bool lost = false;       // to be watched again
  };
  // True once the folder is watched; else it is awaited in a parent, or
  // looked for by the clock.
  bool rewatch(Watched& w);
  void set_watches(Watched& w, int watch, int parent, std::string awaited);
  // Ends a folder's watch and a parent's that no file needs any more.
  void drop(int watch, int parent);

  int notify_ = -1;  // the folders
  int awaits_ = -1;  // the parents that missing folders are awaited in
  int waker_ = -1;
  std::vector<Watched> names_;
};

}  // namespace bench::view
