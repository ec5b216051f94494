// The box a child hosting a module runs in on Linux (bubblewrap).
#include "session/sandbox.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "modfile/file_io.h"
#include "session/cleanup.h"
#include "wire/protocol.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Builds the bubblewrap command line that confines a child, and keeps the scratch folder behind
// its overlays. sandbox_unusable makes a trial box and caches the verdict. For a real child,
// prepare must come first: it makes the scratch folder and calls stage to copy the module in,
// after which command can name those paths. command only assembles arguments and starts nothing.
// scratch_bytes measures what the overlays have collected, and the destructor removes the folder,
// so a Sandbox must outlive the child that runs in it.
std::string environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// GAUGEBENCH_BWRAP names another (a test's stand-in); else Debian's.
std::string bwrap_program() {
  std::string named = environment("GAUGEBENCH_BWRAP");
  // A named program that cannot be executed gives an empty result rather than falling back to the
  // system's, so a wrong setting is reported.
  if (!named.empty()) return access(named.c_str(), X_OK) == 0 ? named : "";
  for (const char* p : {"/usr/bin/bwrap", "/bin/bwrap", "/usr/local/bin/bwrap"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

std::string temp_root() {
  std::string dir = environment("TMPDIR");
  return dir.empty() ? "/tmp" : dir;
}

// The namespaces and the read-only system every box has.
std::vector<std::string> base_arguments() {
  std::vector<std::string> a = {
      bwrap_program(), "--unshare-user", "--disable-userns", "--cap-drop", "ALL", "--die-with-parent",
      "--unshare-net", "--unshare-pid", "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try",
      // No TIOCSTI into the caller's terminal: the box has no terminal.
      "--new-session",
      "--ro-bind", "/usr", "/usr", "--symlink", "usr/bin", "/bin", "--symlink", "usr/sbin", "/sbin",
      "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib32", "/lib32", "--symlink", "usr/lib64", "/lib64",
      "--ro-bind-try", "/etc/alternatives", "/etc/alternatives", "--ro-bind-try", "/etc/ld.so.cache",
      "/etc/ld.so.cache", "--ro-bind-try", "/etc/fonts", "/etc/fonts",
      "--dev", "/dev", "--proc", "/proc"};
  return a;
}

// Runs `argv` with what it says (stdout and stderr) caught; its exit
// status, or -1.
int run_caught(const std::vector<std::string>& argv, std::string& said) {
  int err[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copies dup2 makes on 1 and 2
  // lack the flag and survive.
  if (pipe2(err, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(err[1], 1);
    dup2(err[1], 2);
    execv(args[0], args.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffered output the fork
    // copied from the parent.
    _exit(127);
  }
  // The parent must drop its write end, or the read below would never see end of file. This also
  // ends the loop at once when the fork failed.
  close(err[1]);
  char buf[512];
  // Reads on to the end but stops storing after about 4 KiB; a child left with a full pipe would
  // block, and waitpid would never return.
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
    if (said.size() < 4096) said.append(buf, size_t(n));
  close(err[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string probe() {
  const std::string fix =
      "; or, for modules you built yourself only, run with --no-sandbox (GAUGEBENCH_SANDBOX=off)";
  if (bwrap_program().empty())
    return "the sandbox that keeps a module away from your files and the network needs bubblewrap, which is not "
           "installed: install it (apt-get install bubblewrap)" + fix;
  // Overlays and sizes came with 0.10.
  std::string version;
  run_caught({bwrap_program(), "--version"}, version);
  int major = 0, minor = 0;
  if (std::sscanf(version.c_str(), "bubblewrap %d.%d", &major, &minor) == 2 && major == 0 && minor < 10)
    return "the sandbox needs bubblewrap 0.10 or later, and this machine has " + version.substr(0, version.find('\n')) +
           ": install a newer one (Debian 12 has it in bookworm-security: apt-get update, then apt-get install "
           "bubblewrap)" + fix;
  // A box with an overlay, as every child's has.
  std::string scratch = temp_root() + "/gaugebench-probe-XXXXXX";
  if (!mkdtemp(scratch.data())) return "cannot make a scratch folder for the sandbox in " + temp_root() + ": " + std::strerror(errno);
  remember_leftover(Leftover::folder, scratch);
  std::error_code ec;
  for (const char* d : {"/lower", "/upper", "/work"}) fs::create_directory(scratch + d, ec);
  std::vector<std::string> a = base_arguments();
  a.insert(a.end(), {"--overlay-src", scratch + "/lower", "--overlay", scratch + "/upper", scratch + "/work", "/box",
                     "--remount-ro", "/", "--", "/usr/bin/true"});
  std::string said;
  int status = run_caught(a, said);
  fs::remove_all(scratch, ec);
  forget_leftover(Leftover::folder, scratch);
  if (status == 0) return "";
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (size_t nl = said.find('\n'); nl != std::string::npos) said.resize(nl);
  return "the sandbox that keeps a module away from your files and the network cannot be made on this machine (" +
         (said.empty() ? "bubblewrap exited with " + std::to_string(status) : said) +
         "): it needs user namespaces and overlay mounts in them; allow them (sysctl "
         "kernel.unprivileged_userns_clone=1, or a container that permits them)" + fix;
}

}  // namespace

const std::string& sandbox_unusable() {
  // The first call pays for the trial and the result stands until the process ends, so bubblewrap
  // installed meanwhile is not noticed.
  static const std::string why = probe();
  return why;
}

Sandbox::~Sandbox() {
  std::error_code ec;
  if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  if (!scratch_.empty()) forget_leftover(Leftover::folder, scratch_);
}

// Into the file the box's bind shows, in place: the bind holds its inode,
// so a child started ahead of a build sees the build.
bool Sandbox::stage(std::string& error) {
  const std::string staged = scratch_ + "/module";
  // Not blocking on a pipe put in the file's place since it was looked at.
  int from = open(plan_.module.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) {
    error = "cannot open '" + plan_.module + "': " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // Tests the open descriptor, not the path, so what is checked is the same file that is then
  // read.
  if (fstat(from, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > modfile::MAX_FILE_BYTES) {
    close(from);
    error = "'" + plan_.module + "' is no longer a module file the bench reads (a regular file of up to " +
            std::to_string(modfile::MAX_FILE_BYTES >> 20) + " MiB)";
    return false;
  }
  // Truncates the existing file instead of replacing it, which keeps the inode. Its content is
  // briefly gone, so no child may be loading it meanwhile.
  int to = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = to >= 0;
  char buffer[1 << 16];
  int64_t copied = 0;
  // The bound is checked again while copying, because the file may grow after fstat; a read
  // interrupted by a signal is simply retried.
  for (ssize_t n; ok && copied <= modfile::MAX_FILE_BYTES && (n = read(from, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    // write may take fewer bytes than asked, so the rest is offered again until the block is
    // through.
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(to, buffer + done, size_t(n - done));
      ok = w > 0;
      done += w;
    }
    copied += n;
  }
  // Built before the closes below, which could overwrite errno. A failed open of the target ends
  // up here too, as ok is then false from the start.
  if (!ok) error = "cannot copy '" + plan_.module + "' into the sandbox's scratch folder " + scratch_ + ": " + std::strerror(errno);
  close(from);
  if (to >= 0) close(to);
  return ok;
}

// The box's writable folders, each on its private tmpfs.
constexpr const char* DISK_FOLDERS[] = {"/prefix", "/prefix-work", "/home", "/home-work", "/tmp", "/shm", "/run"};
// The shared area on the box's disk: its /tmp/gaugebench-shared.
constexpr char SHARED_ON_DISK[] = "/tmp/gaugebench-shared";

bool Sandbox::prepare(const SandboxPlan& plan, std::string& error) {
  plan_ = plan;
  scratch_ = temp_root() + "/gaugebench-box-XXXXXX";
  if (!mkdtemp(scratch_.data())) {
    error = "cannot make the sandbox's scratch folder in " + temp_root() + ": " + std::strerror(errno);
    scratch_.clear();
    return false;
  }
  remember_leftover(Leftover::folder, scratch_);
  disk_ = scratch_ + "/disk";
  if (mkdir(disk_.c_str(), 0700) != 0) {
    error = "cannot make the sandbox's scratch folder " + disk_ + ": " + std::strerror(errno);
    return false;
  }
  limits_ = box_limits();
  confinement_ = Confinement{};
  const BoxBounds& bounds = box_bounds();
  const bool grouped = cgroup_.make(limits_);
  if (grouped) confinement_.join = cgroup_.join();
  // What no cgroup holds, rlimits hold for each process.
  if (!grouped || bounds.memory != Held::cgroup) {
    confinement_.limits.push_back({RLIMIT_DATA, limits_.memory_bytes});
    // A 32-bit wine process reserves its whole 4 GiB of address space.
    confinement_.limits.push_back({RLIMIT_AS, limits_.memory_bytes + (uint64_t(4) << 30)});
  }
  // Counted in the box's own user namespace.
  if (!grouped || bounds.processes != Held::cgroup) confinement_.limits.push_back({RLIMIT_NPROC, limits_.processes});
  if (!grouped || bounds.cpu != Held::cgroup) confinement_.limits.push_back({RLIMIT_CPU, limits_.cpu_seconds});
  confinement_.tmpfs = disk_;
  confinement_.tmpfs_options = "size=" + std::to_string(limits_.disk_bytes + wire::SHARED_BYTES) +
                               ",nr_inodes=" + std::to_string(limits_.disk_inodes) + ",mode=0700";
  for (const char* d : DISK_FOLDERS) confinement_.tmpfs_folders.push_back(disk_ + d);
  // The shared area lies on the box's disk beside the rest, so nothing the
  // box can write is outside it; its size is on top of what the module may.
  confinement_.tmpfs_file = disk_ + SHARED_ON_DISK;
  confinement_.tmpfs_file_bytes = wire::SHARED_BYTES;
  return stage(error);
}

// The box's disk as its first process, still in the mount namespace the
// disk is mounted in, shows it to this one.
std::string Sandbox::disk_seen(long long pid) const { return "/proc/" + std::to_string(pid) + "/root" + disk_; }

std::string Sandbox::shared_path(long long pid) const { return disk_seen(pid) + SHARED_ON_DISK; }

LimitReached Sandbox::reached(long long pid, int ended) const {
  if (LimitReached r = cgroup_.reached(); r.what != Reached::none) return r;
  // The signals of an rlimit, passed on as the box's exit code.
  if (ended == 128 + SIGXFSZ)
    return {Reached::disk, std::to_string(SANDBOX_FILE_BYTES >> 20) + " MiB in one file"};
  if (ended == 128 + SIGXCPU)
    return {Reached::cpu_time, std::to_string(limits_.cpu_seconds) + " CPU seconds in one process"};
  struct statvfs v;
  if (pid > 0 && statvfs(disk_seen(pid).c_str(), &v) == 0 && v.f_blocks) {
    if (v.f_bfree == 0) return {Reached::disk, std::to_string(limits_.disk_bytes >> 20) + " MiB of disk"};
    if (v.f_ffree == 0) return {Reached::disk, std::to_string(limits_.disk_inodes) + " files on disk"};
  }
  return {};
}

std::vector<std::string> Sandbox::command(const std::vector<std::string>& args) const {
  std::vector<std::string> a = base_arguments();
  auto add = [&](std::initializer_list<std::string> more) { a.insert(a.end(), more); };
  // /dev holds only its nodes: every folder the box writes is on its disk.
  // First, so that what is bound below them (a build under /tmp) shows.
  add({"--bind", disk_ + "/tmp", "/tmp", "--bind", disk_ + "/shm", "/dev/shm", "--bind", disk_ + "/run", "/run",
       "--remount-ro", "/dev"});
  // Whatever the module writes to the prefix or HOME lands on its disk
  // and goes with it.
  add({"--overlay-src", plan_.wine_prefix, "--overlay", disk_ + "/prefix", disk_ + "/prefix-work", plan_.wine_prefix});
  add({"--overlay-src", plan_.wine_home, "--overlay", disk_ + "/home", disk_ + "/home-work", plan_.wine_home});
  add({"--ro-bind", plan_.launcher, plan_.launcher});
  std::string child_dir = fs::path(plan_.child).parent_path().string();
  add({"--ro-bind", child_dir, child_dir});
  // The module at the path the user gave, seen from the same folder: the
  // bench's copy of it, alone there.
  std::error_code ec;
  std::string cwd = fs::current_path(ec).string();
  if (!ec && !cwd.empty()) add({"--dir", cwd});
  std::string module = fs::absolute(plan_.module, ec).lexically_normal().string();
  if (!ec) add({"--ro-bind", scratch_ + "/module", module});
  add({"--remount-ro", "/"});
  if (!cwd.empty()) add({"--chdir", cwd});
  // A UTF-8 locale, so that wine reads a path in any script.
  add({"--clearenv", "--setenv", "PATH", "/usr/bin:/bin", "--setenv", "LANG", "C.UTF-8", "--setenv", "HOME", plan_.wine_home, "--setenv",
       "WINEPREFIX", plan_.wine_prefix, "--setenv", "WINEDEBUG", "-all", "--setenv", "WINEARCH", "win32", "--setenv", "GAUGEBENCH_IN_SANDBOX", "1", "--",
       plan_.launcher, plan_.child});
  a.insert(a.end(), args.begin(), args.end());
  return a;
}

}  // namespace bench
