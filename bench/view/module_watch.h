// Watches each module's file, and reloads the module once a new build of it is complete.
#pragma once

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "view/folder_changes.h"
#include "view/live_gauge.h"

namespace bench::view {

class ModuleWatch {
 public:
  explicit ModuleWatch(std::vector<std::unique_ptr<LiveGauge>>& gauges);
  ~ModuleWatch();
  ModuleWatch(const ModuleWatch&) = delete;
  ModuleWatch& operator=(const ModuleWatch&) = delete;

 private:
  // Tells `looked` once it has seen each file as it is: what changes after
  // that is a new build.
  void watch(std::promise<void>& looked);

  std::vector<std::unique_ptr<LiveGauge>>& gauges_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool quit_ = false;
  FolderChanges changes_;
  bool changes_told_ = false;  // the system tells of changes: no need to look every POLL
  std::thread thread_;
};

}  // namespace bench::view
