// How many event streams the server keeps open, per page and in all: each
// holds a thread of the pool, so a page that opens too many cannot take them
// all.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace bench::view {

constexpr size_t MAX_STREAMS = 128;
// A page has one stream; one it closed stays counted until the server's
// next write to it finds it closed.
constexpr size_t MAX_STREAMS_PER_PAGE = 4;

class StreamLimits {
 public:
  // Counts a stream of `page` (the id the page sends); false with the
  // refusal, its HTTP status and words, when it is one too many.
  bool open(const std::string& page, int& status, std::string& why);
  void close(const std::string& page);

 private:
  std::mutex mutex_;
  size_t total_ = 0;
  std::map<std::string, size_t> per_page_;
};

}  // namespace bench::view
