// Tests of the POSIX ChildProcess against real programs (/bin/sh, /bin/cat, /bin/sleep).
#include "session/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::ChildProcess;
using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Output until `needle` shows up, end of stream, or `total_ms` passes.
std::string read_until(ChildProcess& p, const std::string& needle, int total_ms = 5000, bool* eof = nullptr) {
  std::string out;
  const auto start = Clock::now();
  char buf[4096];
  while (needle.empty() || out.find(needle) == std::string::npos) {
    long left = total_ms - ms_since(start);
    if (left <= 0) break;
    long n = p.read_some(buf, sizeof buf, static_cast<int>(left));
    if (n < 0) {
      if (eof) *eof = true;
      break;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

std::string read_to_end(ChildProcess& p, bool* eof, int total_ms = 5000) { return read_until(p, "", total_ms, eof); }

ChildProcess::Exit run_sh(const std::string& script, std::string* out = nullptr) {
  ChildProcess p;
  std::string error;
  EXPECT_TRUE(p.spawn({"/bin/sh", "-c", script}, error)) << error;
  bool eof = false;
  std::string text = read_to_end(p, &eof);
  EXPECT_TRUE(eof);
  EXPECT_TRUE(p.wait(5000));
  if (out) *out = text;
  return p.exit();
}

// Orphans of what a test starts come to us, so the test can reap them and see how they died.
class Subreaper {
 public:
  Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
};

// Reaps `pid` (our child or an orphan given to us); false if it is still alive after `total_ms`.
bool reap_within(pid_t pid, int total_ms, int& status) {
  const auto start = Clock::now();
  while (ms_since(start) < total_ms) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Ends a stray process a failed test left behind.
void end_stray(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status;
  reap_within(pid, 5000, status);
}

TEST(ChildProcess, RoundTripThroughCat) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/cat"}, error)) << error;
  EXPECT_TRUE(p.running());
  EXPECT_GT(p.pid(), 0);
  ASSERT_TRUE(p.write_all("hello\n", 6));
  EXPECT_EQ(read_until(p, "\n"), "hello\n");
  ASSERT_TRUE(p.write_all("again", 5));
  p.close_input();
  bool eof = false;
  EXPECT_EQ(read_to_end(p, &eof), "again");
  EXPECT_TRUE(eof);
  ASSERT_TRUE(p.wait(5000));
  EXPECT_FALSE(p.running());
  EXPECT_FALSE(p.exit().signalled);
  EXPECT_EQ(p.exit().code, 0u);
}

TEST(ChildProcess, LargeRoundTripKeepsEveryByte) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/cat"}, error)) << error;
  std::string data(4 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  bool wrote = false;
  // Writing from another thread: one thread writing and reading a full pipe would deadlock.
  std::thread writer([&] {
    wrote = p.write_all(data.data(), data.size());
    p.close_input();
  });
  bool eof = false;
  std::string got = read_to_end(p, &eof, 30000);
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(eof);
  EXPECT_TRUE(got == data) << "got " << got.size() << " of " << data.size() << " bytes";
}

TEST(ChildProcess, ReadTimeoutReturnsNothingYetWithinTime) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/cat"}, error)) << error;
  char buf[64];
  auto start = Clock::now();
  EXPECT_EQ(p.read_some(buf, sizeof buf, 0), 0);
  // The upper bounds catch a wait that ignores its time, with room for a
  // loaded machine; the lower bounds catch one that does not wait.
  EXPECT_LT(ms_since(start), 1000);
  start = Clock::now();
  EXPECT_EQ(p.read_some(buf, sizeof buf, 200), 0);
  long long took = ms_since(start);
  EXPECT_GE(took, 195);
  EXPECT_LT(took, 2000);
  EXPECT_TRUE(p.running());
  p.kill();
}

TEST(ChildProcess, EndOfStreamWhenChildClosesStdout) {
  ChildProcess p;
  std::string error;
  // It closes stdout and then lives on: the end is seen before it exits.
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "echo bye; exec /bin/sleep 100 >&-"}, error)) << error;
  bool eof = false;
  EXPECT_EQ(read_to_end(p, &eof), "bye\n");
  EXPECT_TRUE(eof);
  char buf[8];
  EXPECT_EQ(p.read_some(buf, sizeof buf, 100), -1);  // stays at the end
  EXPECT_TRUE(p.running());
  p.kill();
}

TEST(ChildProcess, ExitCodesReadBack) {
  for (int code : {0, 1, 3}) {
    ChildProcess::Exit e = run_sh("exit " + std::to_string(code));
    EXPECT_FALSE(e.signalled) << code;
    EXPECT_EQ(e.signal, 0) << code;
    EXPECT_EQ(e.code, static_cast<uint32_t>(code));
  }
}

TEST(ChildProcess, WaitTimesOutWhileRunning) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sleep", "100"}, error)) << error;
  EXPECT_FALSE(p.wait(0));
  auto start = Clock::now();
  EXPECT_FALSE(p.wait(150));
  long long took = ms_since(start);
  EXPECT_GE(took, 145);
  EXPECT_LT(took, 2000);
  EXPECT_TRUE(p.running());
  p.kill();
}

TEST(ChildProcess, KilledChildReportsSignalAndIsReaped) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sleep", "100"}, error)) << error;
  const pid_t pid = static_cast<pid_t>(p.pid());
  p.kill();
  EXPECT_FALSE(p.running());
  EXPECT_TRUE(p.wait(0));
  EXPECT_TRUE(p.exit().signalled);
  EXPECT_EQ(p.exit().signal, SIGKILL);
  EXPECT_EQ(p.exit().code, 128u + SIGKILL);
  errno = 0;
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // already reaped: no zombie left
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(::kill(pid, 0), -1);
  char buf[8];
  EXPECT_EQ(p.read_some(buf, sizeof buf, 0), -1);
  EXPECT_FALSE(p.write_all("x", 1));
}

TEST(ChildProcess, SignalFromOutsideIsReported) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sleep", "100"}, error)) << error;
  ASSERT_EQ(::kill(static_cast<pid_t>(p.pid()), SIGTERM), 0);
  ASSERT_TRUE(p.wait(5000));
  EXPECT_TRUE(p.exit().signalled);
  EXPECT_EQ(p.exit().signal, SIGTERM);
  EXPECT_EQ(p.exit().code, 128u + SIGTERM);
}

TEST(ChildProcess, KillEndsGrandchildren) {
  Subreaper subreaper;
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "sleep 100 & echo $!; wait"}, error)) << error;
  std::string line = read_until(p, "\n");
  ASSERT_FALSE(line.empty());
  const pid_t grandchild = static_cast<pid_t>(std::stol(line));
  ASSERT_EQ(::kill(grandchild, 0), 0) << "grandchild should be alive before kill()";
  p.kill();
  int status = 0;
  bool reaped = reap_within(grandchild, 5000, status);  // the orphan came to us: reap it
  if (!reaped) end_stray(grandchild);
  ASSERT_TRUE(reaped) << "grandchild " << grandchild << " survived kill()";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  errno = 0;
  EXPECT_EQ(::kill(grandchild, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, StderrGoesNowhere) {
  int capture[2];
  ASSERT_EQ(pipe2(capture, O_CLOEXEC), 0);
  fcntl(capture[0], F_SETFL, O_NONBLOCK);
  const int saved = dup(2);
  ASSERT_GE(saved, 0);
  fflush(stderr);
  dup2(capture[1], 2);
  (void)!write(2, "marker\n", 7);  // shows the capture works

  std::string out;
  ChildProcess::Exit e = run_sh("echo secret-on-stderr >&2; echo done", &out);

  dup2(saved, 2);
  ::close(saved);
  ::close(capture[1]);
  std::string captured;
  char buf[4096];
  for (ssize_t n; (n = read(capture[0], buf, sizeof buf)) > 0;) captured.append(buf, static_cast<size_t>(n));
  ::close(capture[0]);

  EXPECT_EQ(out, "done\n");
  EXPECT_EQ(e.code, 0u);
  EXPECT_NE(captured.find("marker"), std::string::npos);
  EXPECT_EQ(captured.find("secret"), std::string::npos) << captured;
}

TEST(ChildProcess, MissingProgramIsASpawnError) {
  ChildProcess p;
  std::string error;
  EXPECT_FALSE(p.spawn({"/nonexistent/no-such-program", "x"}, error));
  EXPECT_EQ(error, "cannot start '/nonexistent/no-such-program': No such file or directory");
  EXPECT_FALSE(p.running());
  EXPECT_EQ(p.pid(), -1);
}

TEST(ChildProcess, NonExecutableIsASpawnError) {
  ChildProcess p;
  std::string error;
  EXPECT_FALSE(p.spawn({"/"}, error));
  EXPECT_EQ(error, "cannot start '/': Permission denied");
  EXPECT_FALSE(p.spawn({}, error));
  EXPECT_EQ(error, "no program given");
}

TEST(ChildProcess, ArgumentsArriveUnchanged) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "", "q\"uote", "back\\", "ü"}, error))
      << error;
  bool eof = false;
  EXPECT_EQ(read_to_end(p, &eof), "a b||q\"uote|back\\|ü|");
}

TEST(ChildProcess, EnvironmentInheritedAndExtended) {
  setenv("PROC_HELPER_INHERITED", "from-parent", 1);
  setenv("PROC_HELPER_OVERRIDDEN", "old", 1);
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "echo \"$PROC_HELPER_INHERITED|$PROC_HELPER_OVERRIDDEN|$PROC_HELPER_ADDED\""},
                      error, {"PROC_HELPER_OVERRIDDEN=new", "PROC_HELPER_ADDED=a=b"}))
      << error;
  bool eof = false;
  EXPECT_EQ(read_to_end(p, &eof), "from-parent|new|a=b\n");
  unsetenv("PROC_HELPER_INHERITED");
  unsetenv("PROC_HELPER_OVERRIDDEN");

  ChildProcess q;
  EXPECT_FALSE(q.spawn({"/bin/true"}, error, {"NO_EQUALS_SIGN"}));
  EXPECT_NE(error.find("NO_EQUALS_SIGN"), std::string::npos);
}

TEST(ChildProcess, OnlyStdioDescriptorsReachTheChild) {
  const int leaky = dup(0);  // no CLOEXEC: the layer must still keep it from the child
  ASSERT_GE(leaky, 3);
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sleep", "100"}, error)) << error;
  ::close(leaky);
  // The child's loader opens its libraries as it starts; what it was given
  // stays open for good, so the steady state is what counts.
  std::vector<int> fds;
  for (int tries = 0; tries < 100; ++tries) {
    fds.clear();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(p.pid()) + "/fd"))
      fds.push_back(std::stoi(entry.path().filename().string()));
    std::sort(fds.begin(), fds.end());
    if (fds == std::vector<int>{0, 1, 2}) break;
    usleep(20000);
  }
  EXPECT_EQ(fds, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(p.pid()) + "/fd/2"), "/dev/null");
  p.kill();
}

TEST(ChildProcess, BrokenPipeIsFalseNotSignal) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "exit 0"}, error)) << error;
  ASSERT_TRUE(p.wait(5000));
  std::string data(1 << 20, 'x');
  EXPECT_FALSE(p.write_all(data.data(), data.size()));  // we would be dead here if SIGPIPE got through
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// A child that never reads: once the pipe is full, a write waits its
// time and says so, instead of blocking the parent for ever. The upper
// bound catches a write that ignores its time, with room for a loaded
// machine.
TEST(ChildProcess, WriteToAChildThatStopsReadingEndsInTime) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sleep", "60"}, error)) << error;
  std::string data(16 << 20, 'x');
  auto start = Clock::now();
  EXPECT_FALSE(p.write_all(data.data(), data.size(), 300));
  EXPECT_LT(ms_since(start), 10000);
  // Full now: nothing more fits, and no wait is no wait.
  EXPECT_EQ(p.write_some("y", 1, 0), 0);
  EXPECT_EQ(p.write_some("y", 1, 100), 0);
  EXPECT_TRUE(p.running());
  p.kill();
  EXPECT_EQ(p.write_some("y", 1, 0), -1);
}

// A child that reads slowly still gets every byte within a time that
// covers it.
TEST(ChildProcess, TimedWriteKeepsEveryByteOfAReader) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "sleep 0.3; exec cat"}, error)) << error;
  std::string data(1 << 20, 'z');
  bool wrote = false;
  std::thread writer([&] {
    wrote = p.write_all(data.data(), data.size(), 30000);
    p.close_input();
  });
  bool eof = false;
  std::string got = read_to_end(p, &eof, 30000);
  writer.join();
  EXPECT_TRUE(wrote);
  EXPECT_EQ(got.size(), data.size());
}

TEST(ChildProcess, DestructorEndsAndReapsRunningChild) {
  pid_t pid;
  {
    ChildProcess p;
    std::string error;
    ASSERT_TRUE(p.spawn({"/bin/sleep", "100"}, error)) << error;
    pid = static_cast<pid_t>(p.pid());
  }
  errno = 0;
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, SpawnAgainOnlyAfterEnd) {
  ChildProcess p;
  std::string error;
  ASSERT_TRUE(p.spawn({"/bin/sleep", "100"}, error)) << error;
  EXPECT_FALSE(p.spawn({"/bin/true"}, error));
  EXPECT_NE(error.find("already running"), std::string::npos);
  p.kill();
  ASSERT_TRUE(p.spawn({"/bin/sh", "-c", "exit 3"}, error)) << error;
  ASSERT_TRUE(p.wait(5000));
  EXPECT_EQ(p.exit().code, 3u);
}

TEST(ChildProcess, ChildDiesWithItsParent) {
  Subreaper subreaper;
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  const pid_t middle = fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    // The intermediate parent: start a sleep through the layer, tell its pid, die without cleanup.
    ::close(report[0]);
    ChildProcess p;
    std::string error;
    long long pid = p.spawn({"/bin/sleep", "100"}, error) ? p.pid() : -1;
    (void)!write(report[1], &pid, sizeof pid);
    _exit(0);
  }
  ::close(report[1]);
  long long sleeper = -1;
  ssize_t got = read(report[0], &sleeper, sizeof sleeper);
  ::close(report[0]);
  int status = 0;
  ASSERT_TRUE(reap_within(middle, 5000, status));
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof sleeper));
  ASSERT_GT(sleeper, 0);
  const pid_t pid = static_cast<pid_t>(sleeper);
  bool reaped = reap_within(pid, 5000, status);  // orphaned to us by the subreaper flag
  if (!reaped) end_stray(pid);
  ASSERT_TRUE(reaped) << "sleep " << pid << " outlived its parent";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
