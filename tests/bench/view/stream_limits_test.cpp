// The event streams' counts: a page's and the total bound, the refusals'
// status and words, release on close, and threads racing on them.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "view/stream_limits.h"

namespace {

using bench::view::MAX_STREAMS;
using bench::view::MAX_STREAMS_PER_PAGE;
using bench::view::StreamLimits;

std::string page(size_t i) { return "page-" + std::to_string(i); }

// Opens `n` streams of `p`; the number let through.
size_t open_n(StreamLimits& limits, const std::string& p, size_t n) {
  size_t ok = 0;
  for (size_t i = 0; i < n; ++i) {
    int status = 0;
    std::string why;
    ok += limits.open(p, status, why);
  }
  return ok;
}

TEST(StreamLimits, APageIsRefusedPastItsShareAndOthersAreNot) {
  StreamLimits limits;
  ASSERT_EQ(open_n(limits, "a", MAX_STREAMS_PER_PAGE), MAX_STREAMS_PER_PAGE);
  int status = 0;
  std::string why;
  EXPECT_FALSE(limits.open("a", status, why));
  EXPECT_EQ(status, 429);
  EXPECT_NE(why.find(std::to_string(MAX_STREAMS_PER_PAGE) + " event streams"), std::string::npos) << why;
  EXPECT_NE(why.find("reload"), std::string::npos) << why;
  EXPECT_EQ(open_n(limits, "b", 1), 1u);
  // A page's id is its own: one that only starts alike is another page.
  EXPECT_EQ(open_n(limits, "a-", 1), 1u);
}

TEST(StreamLimits, TheTotalIsRefusedForEveryPage) {
  StreamLimits limits;
  for (size_t i = 0; i < MAX_STREAMS; ++i) ASSERT_EQ(open_n(limits, page(i), 1), 1u) << i;
  int status = 0;
  std::string why;
  EXPECT_FALSE(limits.open("new", status, why));
  EXPECT_EQ(status, 503);
  EXPECT_NE(why.find(std::to_string(MAX_STREAMS) + " event streams"), std::string::npos) << why;
  // A page at its own share too is told the total, the bound that binds.
  StreamLimits full;
  for (size_t i = 0; i < MAX_STREAMS / MAX_STREAMS_PER_PAGE; ++i) open_n(full, page(i), MAX_STREAMS_PER_PAGE);
  EXPECT_FALSE(full.open(page(0), status, why));
  EXPECT_EQ(status, 503);
}

TEST(StreamLimits, CloseGivesTheStreamBackAndARefusalTakesNone) {
  StreamLimits limits;
  ASSERT_EQ(open_n(limits, "a", MAX_STREAMS_PER_PAGE + 3), MAX_STREAMS_PER_PAGE);
  // Three refused opens must not have counted: one close frees exactly one.
  limits.close("a");
  EXPECT_EQ(open_n(limits, "a", 2), 1u);
  for (size_t i = 0; i < MAX_STREAMS_PER_PAGE; ++i) limits.close("a");
  EXPECT_EQ(open_n(limits, "a", MAX_STREAMS_PER_PAGE + 1), MAX_STREAMS_PER_PAGE);
  for (size_t i = 0; i < MAX_STREAMS_PER_PAGE; ++i) limits.close("a");

  // The total, refused for a new page, comes back one close at a time.
  for (size_t i = 0; i < MAX_STREAMS; ++i) ASSERT_EQ(open_n(limits, page(i), 1), 1u);
  EXPECT_EQ(open_n(limits, "late", 1), 0u);
  limits.close(page(7));
  EXPECT_EQ(open_n(limits, "late", 2), 1u);
  for (size_t i = 0; i < MAX_STREAMS; ++i)
    if (i != 7) limits.close(page(i));
  limits.close("late");
  // All given back: the whole total again, to pages never seen.
  for (size_t i = 0; i < MAX_STREAMS; ++i) ASSERT_EQ(open_n(limits, "again-" + std::to_string(i), 1), 1u) << i;
  EXPECT_EQ(open_n(limits, "one-more", 1), 0u);
}

// Threads open and close streams of a few pages each, holding several at a
// time; the streams the test holds never pass either bound, and once all are
// closed the counts are back where they started. Each first fills its hold
// and waits for the others, so that the bounds are met even on one core.
TEST(StreamLimits, ThreadsNeverPassEitherBound) {
  StreamLimits limits;
  constexpr size_t PAGES = 48, THREADS = 16, HOLD = 20, ROUNDS = 4000;
  std::atomic<size_t> total{0};
  std::vector<std::atomic<size_t>> held(PAGES);
  std::atomic<size_t> worst_total{0}, worst_page{0}, refused{0}, passed{0}, filled{0};
  auto raise = [](std::atomic<size_t>& worst, size_t v) {
    for (size_t w = worst.load(); v > w && !worst.compare_exchange_weak(w, v);) {
    }
  };
  std::vector<std::thread> threads;
  for (size_t t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng{unsigned(t)};
      std::vector<size_t> mine;
      for (size_t r = 0; r < ROUNDS; ++r) {
        if (r == HOLD * 4) {
          filled.fetch_add(1);
          while (filled.load() < THREADS) std::this_thread::yield();
        }
        if (mine.size() < HOLD && (r < HOLD * 4 || rng() % 3)) {
          size_t p = rng() % PAGES;
          int status = 0;
          std::string why;
          if (!limits.open(page(p), status, why)) {
            refused.fetch_add(1);
            continue;
          }
          raise(worst_page, held[p].fetch_add(1) + 1);
          raise(worst_total, total.fetch_add(1) + 1);
          mine.push_back(p);
        } else if (!mine.empty()) {
          size_t at = rng() % mine.size();
          size_t p = mine[at];
          mine.erase(mine.begin() + long(at));
          held[p].fetch_sub(1);
          total.fetch_sub(1);
          limits.close(page(p));
          passed.fetch_add(1);
        }
      }
      for (size_t p : mine) {
        held[p].fetch_sub(1);
        total.fetch_sub(1);
        limits.close(page(p));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(worst_total.load(), MAX_STREAMS);
  EXPECT_LE(worst_page.load(), MAX_STREAMS_PER_PAGE);
  // The bounds were reached, or the race proved nothing.
  EXPECT_EQ(worst_total.load(), MAX_STREAMS);
  EXPECT_GT(refused.load(), 0u);
  EXPECT_GT(passed.load(), 0u);
  for (size_t i = 0; i < MAX_STREAMS / MAX_STREAMS_PER_PAGE; ++i)
    EXPECT_EQ(open_n(limits, page(i), MAX_STREAMS_PER_PAGE + 1), MAX_STREAMS_PER_PAGE) << page(i);
  EXPECT_EQ(open_n(limits, "one-more", 1), 0u);
}

}  // namespace
