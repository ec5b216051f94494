// Counting the event streams open, per page and in all.
#include "view/stream_limits.h"

namespace bench::view {

// The total is checked before the map is touched, so a refusal for a full server adds no entry for
// the page.
bool StreamLimits::open(const std::string& page, int& status, std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (total_ >= MAX_STREAMS) {
    status = 503;
    why = "gaugebench view has " + std::to_string(MAX_STREAMS) +
          " event streams open, as many as it keeps; close some pages of it and reload this one";
    return false;
  }
  // A page not seen before starts here at 0, which passes the check below.
  size_t& mine = per_page_[page];
  if (mine >= MAX_STREAMS_PER_PAGE) {
    status = 429;
    why = "this page has " + std::to_string(MAX_STREAMS_PER_PAGE) +
          " event streams open already, as many as a page may; reload it";
    return false;
  }
  ++mine;
  ++total_;
  return true;
}

// Call once for each open that returned true: total_ drops whatever the map holds. A page's entry
// goes with its last stream, so the map holds just pages with open streams.
void StreamLimits::close(const std::string& page) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = per_page_.find(page);
  if (it != per_page_.end() && --it->second == 0) per_page_.erase(it);
  --total_;
}

}  // namespace bench::view
