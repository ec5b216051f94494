// How many children may wait ready for a module's next build at once: each
// is a whole sandbox with wine in it, about 55 MB.
#pragma once

#include <atomic>

namespace bench::view {

// Enough for the modules an author works on at once.
constexpr int SPARE_CHILDREN = 4;

class SpareBudget {
 public:
  explicit SpareBudget(int most) : left_(most) {}
  // False when every one is taken.
  bool take() {
    int n = left_.load();
    while (n > 0)
      if (left_.compare_exchange_weak(n, n - 1)) return true;
    return false;
  }
  void give() { left_.fetch_add(1); }

 private:
  std::atomic<int> left_;
};

}  // namespace bench::view
