// Starts one child process and talks to it over its stdin and stdout pipes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// POSIX: the bounds a child puts on itself between fork and exec, in
// this order: it joins the cgroups, takes the rlimits, and then, when
// `tmpfs` is set, enters a user and mount namespace of its own and mounts
// a private tmpfs there with `tmpfs_options`, making `tmpfs_folders` and
// `tmpfs_file` in it. Everything is built before fork, since the child may not allocate.
struct Confinement {
  std::vector<std::string> join;  // cgroup.procs files; the child writes "0" to each
  struct Limit {
    int resource;  // RLIMIT_*
    uint64_t value;
  };
  std::vector<Limit> limits;
  std::string tmpfs;
  std::string tmpfs_options;  // "size=...,nr_inodes=...,mode=0700"
  std::vector<std::string> tmpfs_folders;
  // Then a new file of this size in it ("" none).
  std::string tmpfs_file;
  uint64_t tmpfs_file_bytes = 0;
  // Filled by spawn(): this user and group mapped to themselves.
  std::string uid_map, gid_map;
};

// One child process with its stdin and stdout on pipes to us; its stderr goes to the null device.
// Use one object from one thread at a time.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();                       // kills and reaps a child still running (and what it started)
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // argv[0] is the program's path (UTF-8), not searched in PATH. Environment is inherited;
  // `extra_env` entries "NAME=VALUE" are added/override.
  // False with a one-sentence reason in `error` (e.g. "cannot start '/x/y': No such file or directory").
  // A child that has ended is replaced; one still running is an error.
  bool spawn(const std::vector<std::string>& argv, std::string& error, const std::vector<std::string>& extra_env = {});
  bool running() const;                  // spawned and not yet seen to end

  // Writes what fits of the bytes to its stdin, waiting at most `timeout_ms` (<0: no limit) for
  // room. Returns the bytes written (>0), 0 when no room came in time, -1 when the pipe is broken
  // (never raises SIGPIPE). Never blocks past the timeout, however the child reads.
  long write_some(const void* bytes, size_t length, int timeout_ms);
  // Writes all bytes within `timeout_ms` (<0: no limit); false when the pipe is broken or the time
  // ran out. While the pipe is full it waits: keep reading its output if it may write much.
  bool write_all(const void* bytes, size_t length, int timeout_ms = -1);
  void close_input();

  // Waits at most `timeout_ms` (<0: no limit) for output. Returns the bytes read (>0), 0 when none
  // came in time, -1 at end of stream (every holder of its stdout, grandchildren too, closed it).
  long read_some(void* buffer, size_t capacity, int timeout_ms);

  // Waits at most `timeout_ms` (<0: no limit) for the child to end (0: just look). True when it has
  // ended; then exit() tells how. Output still buffered in the pipe can be read afterwards.
  bool wait(int timeout_ms);
  // Killed by a signal (or by kill() on Win32, as SIGKILL): signalled, signal set, code = 128 + signal.
  struct Exit { bool signalled = false; int signal = 0; uint32_t code = 0; };
  Exit exit() const;                     // valid after wait() returned true

  // Ends the child and everything it started (POSIX: its own process group, made at spawn with
  // setpgid; Win32: its job), then reaps it and closes our pipes.
  void kill();
  long long pid() const;
  // Whether kill() ends the child's whole process group (POSIX). Not for
  // a wine child: the system processes wine starts join the group of the
  // process that first needs them, and serve every wine process after.
  bool kill_group = true;                 // -1 before spawn
  // POSIX: no file the child writes grows past this many bytes (0: no
  // limit); past it the writer is ended.
  uint64_t file_size_limit = 0;
  // POSIX: what the child does to itself before exec (null: nothing). It
  // must outlive spawn(); spawn() fills in the id maps.
  Confinement* confinement = nullptr;
  // Win32: the child runs with a restricted token at low integrity (it
  // cannot open this process or write the user's files) in a job with
  // kill-on-close, no child processes of its own (outside wine, whose
  // system processes must join it), no desktop or clipboard, and a memory
  // limit.
  bool contained = false;

 private:
  // Refuses a spawn while a child runs or without a program, else reaps
  // and closes what a previous child left.
  bool make_room(const std::vector<std::string>& argv, std::string& error);
  struct Impl;                           // platform state, owned
  Impl* impl_ = nullptr;
};

#ifdef _WIN32
// One argument quoted for a Windows command line, so that the C runtime
// reads it back unchanged (spaces, quotes, trailing backslashes).
std::wstring quote_argument(const std::wstring& arg);
#endif

}  // namespace bench
