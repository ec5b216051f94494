// Wakes the view's clock thread when a clock starts: with every clock
// stopped it sleeps, rather than waking 18 times a second for nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace bench::view {

class ClockWake {
 public:
  // Read before looking whether any clock runs; `wait` then misses no start.
  uint64_t generation() {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
  }
  // A clock has started.
  void notify() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++generation_;
    }
    started_.notify_all();
  }
  // Until a clock starts after `seen`.
  void wait(uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.wait(lock, [&] { return generation_ != seen; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable started_;
  uint64_t generation_ = 0;
};

}  // namespace bench::view
