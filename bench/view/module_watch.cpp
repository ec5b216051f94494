// Looks at each module file when its folder changes (or every 100 ms where
// the system cannot tell); a file counts as built once its size and time
// stand still, for less time once its writer has closed it.
#include "view/module_watch.h"

#include <chrono>
#include <string>

#include "view/build_settle.h"

namespace bench::view {
namespace {

constexpr auto POLL = std::chrono::milliseconds(100);

}  // namespace

ModuleWatch::ModuleWatch(std::vector<std::unique_ptr<LiveGauge>>& gauges) : gauges_(gauges) {
  std::vector<std::string> paths;
  for (auto& g : gauges_) paths.push_back(g->path());
  changes_told_ = changes_.open(paths);
  // The files as loaded are seen before view says its address, so that a
  // build which lands at once is a change and not the start.
  std::promise<void> looked;
  std::future<void> seen = looked.get_future();
  thread_ = std::thread([this, looked = std::move(looked)]() mutable { watch(looked); });
  seen.wait();
}

ModuleWatch::~ModuleWatch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  stop_.notify_all();
  changes_.wake();
  thread_.join();
}

void ModuleWatch::watch(std::promise<void>& looked) {
  using Clock = BuildSettle::Clock;
  std::vector<std::string> paths;
  for (auto& g : gauges_) paths.push_back(g->path());
  BuildSettle settle(paths, Clock::now());
  looked.set_value();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // With the system's word of changes, a file that changed is looked at
    // again when it is due to have stood still; without, every POLL.
    std::vector<size_t> finished;
    if (changes_told_) {
      int due = settle.due_ms(Clock::now());
      lock.unlock();
      finished = changes_.wait(due);
      lock.lock();
      if (quit_) break;
    } else if (stop_.wait_for(lock, POLL, [&] { return quit_; })) {
      break;
    }
    std::vector<BuildSettle::Step> steps = settle.look_again(Clock::now(), finished);
    for (size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].building) gauges_[i]->expect_build();
      if (steps[i].whole) gauges_[i]->reload_later();
    }
  }
}

}  // namespace bench::view
