// The spare children's budget: taken to its end, given back, and raced on
// by threads without ever lending more than it has.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "view/spare_budget.h"

namespace {

using bench::view::SpareBudget;

int take_all(SpareBudget& budget, int tries) {
  int got = 0;
  for (int i = 0; i < tries; ++i) got += budget.take();
  return got;
}

TEST(SpareBudget, TakesUpToItsMostAndAGiftLendsOneMore) {
  const int sizes[] = {0, 1, bench::view::SPARE_CHILDREN};
  for (int most : sizes) {
    SpareBudget budget(most);
    EXPECT_EQ(take_all(budget, most + 3), most) << most;
    // Refused takes borrowed nothing: one gift is one more take.
    budget.give();
    EXPECT_EQ(take_all(budget, 3), 1) << most;
    for (int i = 0; i <= most; ++i) budget.give();
    EXPECT_EQ(take_all(budget, most + 3), most + 1) << most;
  }
}

// Threads take and give back; those out at once never pass the budget, and
// at the end it has all of them again. Each first holds what it took until
// every one has tried, so that the budget's end is met even on one core.
TEST(SpareBudget, ThreadsNeverTakeMoreThanItHas) {
  constexpr int MOST = 4, THREADS = 16, ROUNDS = 20000;
  SpareBudget budget(MOST);
  std::atomic<int> out{0}, worst{0}, refused{0}, tried{0};
  auto raise = [&](int now) {
    for (int w = worst.load(); now > w && !worst.compare_exchange_weak(w, now);) {
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      if (budget.take()) {
        raise(out.fetch_add(1) + 1);
        tried.fetch_add(1);
        while (tried.load() < THREADS) std::this_thread::yield();
        out.fetch_sub(1);
        budget.give();
      } else {
        refused.fetch_add(1);
        tried.fetch_add(1);
      }
      for (int r = 0; r < ROUNDS; ++r) {
        if (!budget.take()) {
          refused.fetch_add(1);
          continue;
        }
        raise(out.fetch_add(1) + 1);
        out.fetch_sub(1);
        budget.give();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(worst.load(), MOST);
  EXPECT_GE(refused.load(), THREADS - MOST) << "the threads never met the budget's end";
  EXPECT_EQ(take_all(budget, MOST + 1), MOST);
}

}  // namespace
