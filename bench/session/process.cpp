// What both sides of the process layer do alike.
#include "session/process.h"

#include <algorithm>
#include <chrono>

namespace bench {

// Holds the platform-independent steps around a child: the refusals and clean-up before a spawn,
// and a complete write built from repeated write_some calls under one deadline.
bool ChildProcess::make_room(const std::vector<std::string>& argv, std::string& error) {
  if (running()) {
    error = "a child is already running (pid " + std::to_string(pid()) + ")";
    return false;
  }
  if (argv.empty() || argv[0].empty()) {
    error = "no program given";
    return false;
  }
  kill();  // reap and close what a previous child left
  return true;
}

bool ChildProcess::write_all(const void* bytes, size_t length, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms >= 0 ? timeout_ms : 0);
  const char* p = static_cast<const char*>(bytes);
  while (length > 0) {
    // Each round gets what remains of the deadline: 300 ms into 1000, it is 700. It stops at 0,
    // because a negative value would mean no limit.
    long long left = timeout_ms < 0 ? -1
                                    : std::max(0ll, (long long)std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        deadline - Clock::now()).count());
    long n = write_some(p, length, int(left));
    // Nothing written while time remains just means another round.
    if (n < 0 || (n == 0 && left == 0)) return false;
    p += n;
    length -= size_t(n);
  }
  return true;
}

}  // namespace bench
