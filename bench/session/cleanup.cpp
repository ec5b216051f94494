// The registry of what a signal takes away, and the one thread that
// waits for the signals (POSIX); a console handler on Windows.
#include "session/cleanup.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace bench {
namespace {

struct Entry {
  Leftover kind;
  std::string what;
  int handle = -1;  // a process's pidfd
};

std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}

std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

#ifndef _WIN32
namespace fs = std::filesystem;

// A folder and all in it, also what a box left unreadable (the overlay's
// work folder is made mode 0).
void remove_folder(const std::string& path) {
  std::error_code ec;
  if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !fs::exists(path, ec)) return;
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

// Under the registry's lock, which it never gives back: the bench ends.
void take_away_all() {
  for (const Entry& e : registry())
    if (e.kind == Leftover::process) syscall(SYS_pidfd_send_signal, e.handle, SIGKILL, nullptr, 0);
  // Each has a moment to end, so that nothing writes to a folder once it
  // is removed.
  for (const Entry& e : registry())
    if (e.kind == Leftover::process) {
      pollfd p{e.handle, POLLIN, 0};
      poll(&p, 1, 2000);
    }
  for (const Entry& e : registry())
    if (e.kind == Leftover::file) unlink(e.what.c_str());
  for (const Entry& e : registry())
    if (e.kind == Leftover::folder) remove_folder(e.what);
  // What a box's last processes (ended with their first) still wrote.
  usleep(100 * 1000);
  for (const Entry& e : registry())
    if (e.kind == Leftover::folder) remove_folder(e.what);
}
#endif

}  // namespace

void remember_leftover(Leftover kind, const std::string& what) {
  Entry e{kind, what};
#ifdef _WIN32
  if (kind == Leftover::process) return;  // its job ends it
#else
  if (kind == Leftover::process) {
    e.handle = int(syscall(SYS_pidfd_open, pid_t(std::atoll(what.c_str())), 0));
    // Without one it still ends with the bench (PR_SET_PDEATHSIG).
    if (e.handle < 0) return;
  }
#endif
  std::lock_guard<std::mutex> hold(registry_lock());
  registry().push_back(e);
}

void forget_leftover(Leftover kind, const std::string& what) {
  std::lock_guard<std::mutex> hold(registry_lock());
  auto& entries = registry();
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->kind == kind && it->what == what) {
#ifndef _WIN32
      if (it->handle >= 0) close(it->handle);
#endif
      entries.erase(it);
      return;
    }
}

#ifdef _WIN32
namespace {

// Exits as a POSIX shell shows a signal's end: Ctrl-C as SIGINT, a closed
// console as SIGHUP.
BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(128 + 2);
  ExitProcess(128 + 1);
}

}  // namespace

void end_cleanly_on_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }
#else
void end_cleanly_on_signals() {
  static bool started = false;
  if (started) return;
  started = true;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaddset(&set, sig);
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      registry_lock().lock();
      take_away_all();
      _exit(128 + sig);
    }
  }).detach();
}
#endif

}  // namespace bench
