// What both sides of the process layer do alike.
#include "session/process.h"

namespace bench {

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

}  // namespace bench
