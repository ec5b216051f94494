// Linux implementation of ChildProcess: fork/execve, pipes, poll, waitid/waitpid, process groups.
#include "session/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace bench {

struct ChildProcess::Impl {
  pid_t pid = -1;
  int to_child = -1;    // its stdin
  int from_child = -1;  // its stdout
  int pidfd = -1;       // readable when it ends; -1 on kernels without pidfd_open
  bool ended = false;   // seen to end (maybe not reaped yet)
  bool reaped = false;
  Exit exit;
};

namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Keeps pipe ends off 0..2 so the child's dup2 onto stdio never clobbers one of them.
int above_stdio(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

bool make_pipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  ends[0] = above_stdio(ends[0]);
  ends[1] = above_stdio(ends[1]);
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  if (ends[0] >= 0) ::close(ends[0]);
  if (ends[1] >= 0) ::close(ends[1]);
  return false;
}

// Milliseconds left until `deadline`; -1 means no limit.
int remaining_ms(bool limited, Clock::time_point deadline) {
  if (!limited) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on fd; retries on EINTR with the time that is left. >0 ready, 0 timeout, <0 error.
int poll_one(int fd, short events, int timeout_ms) {
  const bool limited = timeout_ms >= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeout_ms : 0);
  for (;;) {
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, remaining_ms(limited, deadline));
    if (n >= 0 || errno != EINTR) return n;
  }
}

ChildProcess::Exit exit_from_status(int status) {
  ChildProcess::Exit e;
  if (WIFSIGNALED(status)) {
    e.signalled = true;
    e.signal = WTERMSIG(status);
    e.code = 128u + static_cast<uint32_t>(e.signal);
  } else {
    e.code = static_cast<uint32_t>(WEXITSTATUS(status));
  }
  return e;
}

// What a child that failed before exec reports: the step, then errno.
enum Step : int { at_exec, at_stdio, at_cgroup, at_limit, at_namespace, at_mount };

[[noreturn]] void child_failed(int report, Step step) {
  int said[2] = {step, errno};
  (void)!write(report, said, sizeof said);
  _exit(127);
}

// Writes `text` whole to the file at `path`; false with errno set.
bool write_text(const char* path, const char* text) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t length = strlen(text);
  bool ok = write(fd, text, length) == ssize_t(length);
  int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

// The bounds of `c`, on the forked child itself (see Confinement).
void confine(const Confinement& c, int report) {
  for (const std::string& procs : c.join)
    if (!write_text(procs.c_str(), "0")) child_failed(report, at_cgroup);
  for (const Confinement::Limit& l : c.limits) {
    struct rlimit most = {rlim_t(l.value), rlim_t(l.value)};
    if (setrlimit(l.resource, &most) != 0) child_failed(report, at_limit);
  }
  if (c.tmpfs.empty()) return;
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_text("/proc/self/setgroups", "deny") ||
      !write_text("/proc/self/uid_map", c.uid_map.c_str()) || !write_text("/proc/self/gid_map", c.gid_map.c_str()))
    child_failed(report, at_namespace);
  // Nothing mounted here reaches the caller's namespace, nor the reverse.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("gaugebench", c.tmpfs.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, c.tmpfs_options.c_str()) != 0)
    child_failed(report, at_mount);
  for (const std::string& folder : c.tmpfs_folders)
    if (mkdir(folder.c_str(), 0700) != 0) child_failed(report, at_mount);
  if (!c.tmpfs_file.empty()) {
    int fd = open(c.tmpfs_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, off_t(c.tmpfs_file_bytes)) != 0) child_failed(report, at_mount);
    ::close(fd);
  }
}

// In the forked child: only async-signal-safe calls until execve. On
// failure, the step and errno go to `report`.
[[noreturn]] void exec_child(pid_t parent, int in_fd, int out_fd, int null_fd, int report, char* const* argv,
                             char* const* envp, uint64_t file_size_limit, const Confinement* confinement) {
  setpgid(0, 0);  // own group, so kill() reaches everything it starts
  if (file_size_limit) {
    struct rlimit most = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &most);
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // parent died before prctl took effect
  if (confinement) confine(*confinement, report);

  // Signal state survives execve: give the program a normal one even if we ignore or block SIGPIPE.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(null_fd, 2) < 0) child_failed(report, at_stdio);
  // Inherited descriptors without CLOEXEC must not leak into the program.
  if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  execve(argv[0], argv, envp);
  child_failed(report, at_exec);
}

// The words for a child that failed at `step` before exec.
std::string step_words(int step) {
  switch (step) {
    case at_cgroup: return "cannot join the box's cgroup: ";
    case at_limit: return "cannot set the box's resource limits: ";
    case at_namespace: return "cannot make the box's user namespace: ";
    case at_mount: return "cannot mount the box's private disk: ";
    default: return "";
  }
}

// environ with `extra` entries added or replacing those of the same name.
bool build_env(const std::vector<std::string>& extra, std::vector<std::string>& env, std::string& error) {
  for (char** p = environ; p && *p; ++p) env.emplace_back(*p);
  for (const std::string& entry : extra) {
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "bad environment entry '" + entry + "' (want NAME=VALUE)";
      return false;
    }
    bool replaced = false;
    for (std::string& have : env) {
      if (have.compare(0, eq + 1, entry, 0, eq + 1) == 0) {
        have = entry;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(entry);
  }
  return true;
}

}  // namespace

ChildProcess::~ChildProcess() {
  kill();
  delete impl_;
}

bool ChildProcess::spawn(const std::vector<std::string>& argv, std::string& error,
                         const std::vector<std::string>& extra_env) {
  if (!make_room(argv, error)) return false;
  delete impl_;
  impl_ = nullptr;

  // Everything the child needs is built before fork: it may not allocate afterwards.
  std::vector<std::string> env;
  if (!build_env(extra_env, env, error)) return false;
  std::vector<char*> argp, envp;
  for (const std::string& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
  argp.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string what = "cannot start '" + argv[0] + "': ";
  int in[2], out[2], report[2];
  if (!make_pipe(in)) {
    error = what + std::strerror(errno);
    return false;
  }
  if (!make_pipe(out)) {
    error = what + std::strerror(errno);
    ::close(in[0]), ::close(in[1]);
    return false;
  }
  if (!make_pipe(report)) {
    error = what + std::strerror(errno);
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return false;
  }
  int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  auto close_all = [&] {
    for (int fd : {in[0], in[1], out[0], out[1], report[0], report[1], null_fd})
      if (fd >= 0) ::close(fd);
  };
  if (null_fd < 0) {
    error = what + "cannot open /dev/null: " + std::strerror(errno);
    close_all();
    return false;
  }

  if (confinement) {
    confinement->uid_map = std::to_string(getuid()) + " " + std::to_string(getuid()) + " 1";
    confinement->gid_map = std::to_string(getgid()) + " " + std::to_string(getgid()) + " 1";
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    error = what + std::strerror(errno);
    close_all();
    return false;
  }
  if (child == 0)
    exec_child(parent, in[0], out[1], null_fd, report[1], argp.data(), envp.data(), file_size_limit, confinement);

  ::close(in[0]), ::close(out[1]), ::close(report[1]), ::close(null_fd);
  // EOF on the report pipe means execve succeeded (CLOEXEC closed it); a step and errno mean it failed.
  int said[2] = {0, 0};
  ssize_t got;
  do got = read(report[0], said, sizeof said);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(in[1]), ::close(out[0]);
    error = what + step_words(said[0]) + std::strerror(said[1]);
    return false;
  }

  impl_ = new Impl;
  impl_->pid = child;
  impl_->to_child = in[1];
  impl_->from_child = out[0];
  impl_->pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  return true;
}

bool ChildProcess::running() const { return impl_ && !impl_->ended; }

long ChildProcess::write_some(const void* bytes, size_t length, int timeout_ms) {
  if (!impl_ || impl_->to_child < 0) return -1;
  if (length == 0) return 0;
  // Our end never blocks: a child that stops reading must not hold us
  // past a clock.
  int flags = fcntl(impl_->to_child, F_GETFL);
  if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(impl_->to_child, F_SETFL, flags | O_NONBLOCK);
  // Block SIGPIPE in this thread and swallow one we caused, leaving the process's handlers alone.
  sigset_t pipe_set, old_mask, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
  long result = 0;
  for (bool waited = false;;) {
    ssize_t n = ::write(impl_->to_child, bytes, length);
    if (n > 0) {
      result = long(n);
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !waited) {
      int ready = poll_one(impl_->to_child, POLLOUT, timeout_ms);
      if (ready == 0) break;  // no room in time
      waited = true;          // one more try, then say what it gave
      continue;
    }
    if (n < 0 && errno == EAGAIN) break;
    if (n < 0 && errno == EPIPE && !was_pending) {
      timespec zero{0, 0};
      while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    result = -1;
    break;
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

void ChildProcess::close_input() {
  if (impl_) close_fd(impl_->to_child);
}

long ChildProcess::read_some(void* buffer, size_t capacity, int timeout_ms) {
  if (!impl_ || impl_->from_child < 0) return -1;
  if (capacity == 0) return 0;
  int ready = poll_one(impl_->from_child, POLLIN, timeout_ms);
  if (ready == 0) return 0;
  if (ready < 0) return -1;
  for (;;) {
    ssize_t n = ::read(impl_->from_child, buffer, capacity);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    close_fd(impl_->from_child);  // end of stream (or an error we cannot recover from)
    return -1;
  }
}

bool ChildProcess::wait(int timeout_ms) {
  if (!impl_) return false;
  const bool limited = timeout_ms >= 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeout_ms : 0);
  while (!impl_->ended) {
    // WNOWAIT leaves it a zombie, so its pid (and group id) cannot be reused before kill() reaps it.
    siginfo_t info{};
    int r = waitid(P_PID, static_cast<id_t>(impl_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {  // someone else reaped it (SIGCHLD ignored or a foreign waitpid): status unknown
      impl_->ended = impl_->reaped = true;
      impl_->exit = Exit{false, 0, UINT32_MAX};
      break;
    }
    if (info.si_pid == impl_->pid) {
      Exit e;
      if (info.si_code == CLD_EXITED) {
        e.code = static_cast<uint32_t>(info.si_status);
      } else {
        e.signalled = true;
        e.signal = info.si_status;
        e.code = 128u + static_cast<uint32_t>(e.signal);
      }
      impl_->exit = e;
      impl_->ended = true;
      break;
    }
    int left = remaining_ms(limited, deadline);
    if (left == 0) return false;
    if (impl_->pidfd >= 0) {
      poll_one(impl_->pidfd, POLLIN, left);
    } else {
      int step = left < 0 || left > 5 ? 5 : left;
      timespec nap{0, step * 1000000L};
      nanosleep(&nap, nullptr);
    }
  }
  return true;
}

ChildProcess::Exit ChildProcess::exit() const { return impl_ ? impl_->exit : Exit{}; }

void ChildProcess::kill() {
  if (!impl_) return;
  if (!impl_->reaped) {
    // The unreaped leader keeps the group id reserved, so this cannot hit a stranger's group.
    if (kill_group) ::kill(-impl_->pid, SIGKILL);
    ::kill(impl_->pid, SIGKILL);  // in case it left its group
    int status;
    pid_t r;
    do r = waitpid(impl_->pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r == impl_->pid) impl_->exit = exit_from_status(status);
    else if (!impl_->ended) impl_->exit = Exit{false, 0, UINT32_MAX};
    impl_->ended = impl_->reaped = true;
  }
  close_fd(impl_->to_child);
  close_fd(impl_->from_child);
  close_fd(impl_->pidfd);
}

long long ChildProcess::pid() const { return impl_ ? impl_->pid : -1; }

}  // namespace bench
