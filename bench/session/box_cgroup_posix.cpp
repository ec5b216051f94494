// A box's cgroup on Linux: found through /proc/self/cgroup and the
// mounts, v2 where the bench's own cgroup may have children with memory,
// pids and cpu, else v1 through the cgroupfs where it may write there.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "session/box_limits.h"

namespace bench {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return bool(out);
}

// "oom_kill 3" in a flat-keyed file: 3; 0 where it is not.
uint64_t keyed(const std::string& path, const std::string& key) {
  std::istringstream in(read_file(path));
  std::string k;
  uint64_t v;
  while (in >> k >> v)
    if (k == key) return v;
  return 0;
}

bool writable_dir(const std::string& dir) { return !dir.empty() && access(dir.c_str(), W_OK | X_OK) == 0; }

// Where the bench's own cgroups lie, as this machine mounts them.
struct Hierarchies {
  std::string v2;                               // the bench's own cgroup v2 folder, "" for none
  std::map<std::string, std::string> v1;        // controller -> the bench's own folder in its hierarchy
};

Hierarchies find_hierarchies() {
  // "ID:controllers:/path" for each hierarchy the bench is in.
  std::map<std::string, std::string> path_of;  // controller ("" for v2) -> path
  std::istringstream cg(read_file("/proc/self/cgroup"));
  for (std::string line; std::getline(cg, line);) {
    size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (controllers.empty()) path_of[""] = path;
    std::istringstream names(controllers);
    for (std::string n; std::getline(names, n, ',');) path_of[n] = path;
  }
  Hierarchies h;
  // "... MOUNT_POINT ... - FSTYPE SOURCE OPTIONS" for each mount.
  std::istringstream mounts(read_file("/proc/self/mountinfo"));
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream f(line);
    std::string id, parent, dev, root, point;
    f >> id >> parent >> dev >> root >> point;
    size_t dash = line.find(" - ");
    if (dash == std::string::npos || root != "/") continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string type, source, options;
    tail >> type >> source >> options;
    if (type == "cgroup2" && path_of.count("") && h.v2.empty()) {
      h.v2 = point + (path_of[""] == "/" ? "" : path_of[""]);
    } else if (type == "cgroup") {
      std::istringstream opts(options);
      for (std::string o; std::getline(opts, o, ',');)
        if ((o == "memory" || o == "pids" || o == "cpu") && path_of.count(o) && !h.v1.count(o))
          h.v1[o] = point + (path_of[o] == "/" ? "" : path_of[o]);
    }
  }
  return h;
}

bool has_all(const std::string& list) {
  std::set<std::string> have;
  std::istringstream in(list);
  for (std::string w; in >> w;) have.insert(w.front() == '+' ? w.substr(1) : w);
  return have.count("memory") && have.count("pids") && have.count("cpu");
}

// The folder under which each box's v2 cgroup is made, "" for none. The
// bench's own cgroup may give children the three controllers only if it
// enables them, which a cgroup holding processes may not: a cgroup the
// bench holds alone is split, the bench moving into a leaf of its own.
std::string v2_parent(const std::string& own) {
  if (!writable_dir(own) || !has_all(read_file(own + "/cgroup.controllers"))) return "";
  if (has_all(read_file(own + "/cgroup.subtree_control"))) return own;
  if (write_file(own + "/cgroup.subtree_control", "+memory +pids +cpu")) return own;
  std::istringstream procs(read_file(own + "/cgroup.procs"));
  std::string pid, more;
  if (!(procs >> pid) || pid != std::to_string(getpid()) || procs >> more) return "";
  const std::string leaf = own + "/gaugebench-" + pid;
  mkdir(leaf.c_str(), 0755);
  if (!write_file(leaf + "/cgroup.procs", "0")) return "";
  return write_file(own + "/cgroup.subtree_control", "+memory +pids +cpu") ? own : "";
}

struct Found {
  BoxBounds bounds;
  int version = 0;
  std::string v2;                          // where boxes' cgroups are made
  std::map<std::string, std::string> v1;   // controller -> where
};

// Removes what boxes of bench processes that are gone left in `dir`.
void remove_stale(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = readdir(d)) {
    unsigned long pid = 0, n = 0;
    if (std::sscanf(e->d_name, "gaugebench-%lu-%lu", &pid, &n) == 2 && pid != unsigned(getpid()) &&
        ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      stale.push_back(dir + "/" + e->d_name);
  }
  closedir(d);
  for (const std::string& s : stale) rmdir(s.c_str());
}

Found find() {
  Found f;
  // GAUGEBENCH_CGROUP=off: the rlimits a machine without cgroups gets.
  const char* off = std::getenv("GAUGEBENCH_CGROUP");
  Hierarchies h = off && !std::strcmp(off, "off") ? Hierarchies{} : find_hierarchies();
  if (std::string parent = v2_parent(h.v2); !parent.empty()) {
    f.version = 2;
    f.v2 = parent;
    f.bounds.cgroup = "cgroup v2";
    f.bounds.memory = f.bounds.processes = f.bounds.cpu = Held::cgroup;
    remove_stale(parent);
    return f;
  }
  for (const char* c : {"memory", "pids", "cpu"})
    if (h.v1.count(c) && writable_dir(h.v1[c])) {
      f.v1[c] = h.v1[c];
      remove_stale(h.v1[c]);
    }
  if (!f.v1.empty()) {
    f.version = 1;
    f.bounds.cgroup = "cgroup v1";
  }
  f.bounds.memory = f.v1.count("memory") ? Held::cgroup : Held::rlimit;
  f.bounds.processes = f.v1.count("pids") ? Held::cgroup : Held::rlimit;
  f.bounds.cpu = f.v1.count("cpu") ? Held::cgroup : Held::rlimit;
  if (f.v1.size() < 3)
    f.bounds.missing = "no cgroup the bench may write " +
                       std::string(f.v1.empty() ? "is on this machine" : "holds every limit here") +
                       ", so rlimits hold each of the box's processes instead, not the box as a whole: run as root, "
                       "or in a cgroup v2 subtree delegated to you (systemd-run --user --scope -p Delegate=yes)";
  return f;
}

const Found& found() {
  static const Found f = find();
  return f;
}

}  // namespace

const BoxBounds& box_bounds() { return found().bounds; }

BoxCgroup::~BoxCgroup() {
  end();
  // A process killed a moment ago may still be leaving.
  for (int tries = 0; tries < 50 && !dirs_.empty(); ++tries) {
    std::vector<std::string> left;
    for (const std::string& d : dirs_)
      if (rmdir(d.c_str()) != 0 && errno == EBUSY) left.push_back(d);
    dirs_ = std::move(left);
    if (!dirs_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool BoxCgroup::make(const BoxLimits& limits) {
  const Found& f = found();
  if (!f.version) return false;
  static std::mutex lock;
  static unsigned next = 0;
  unsigned n;
  {
    std::lock_guard<std::mutex> g(lock);
    n = next++;
  }
  const std::string name = "gaugebench-" + std::to_string(getpid()) + "-" + std::to_string(n);
  limits_ = limits;
  version_ = f.version;
  auto made = [&](const std::string& parent) {
    std::string dir = parent + "/" + name;
    if (mkdir(dir.c_str(), 0755) != 0) return std::string();
    dirs_.push_back(dir);
    return dir;
  };
  const std::string cpu_max = std::to_string(uint64_t(limits.cpus) * 100000);
  bool ok = true;
  if (f.version == 2) {
    std::string dir = made(f.v2);
    ok = !dir.empty() && write_file(dir + "/memory.max", std::to_string(limits.memory_bytes)) &&
         write_file(dir + "/pids.max", std::to_string(limits.processes)) &&
         write_file(dir + "/cpu.max", cpu_max + " 100000");
    if (ok) {
      // One process past the limit ends them all: a half box is no verdict.
      write_file(dir + "/memory.oom.group", "1");
      write_file(dir + "/memory.swap.max", "0");
      memory_dir_ = pids_dir_ = dir;
      procs_.push_back(dir + "/cgroup.procs");
    }
  } else {
    for (const auto& [controller, parent] : f.v1) {
      std::string dir = made(parent);
      if (dir.empty()) {
        ok = false;
        break;
      }
      if (controller == "memory") {
        ok = write_file(dir + "/memory.limit_in_bytes", std::to_string(limits.memory_bytes));
        // No swap either, where swap is counted apart.
        if (access((dir + "/memory.memsw.limit_in_bytes").c_str(), W_OK) == 0)
          write_file(dir + "/memory.memsw.limit_in_bytes", std::to_string(limits.memory_bytes));
        memory_dir_ = dir;
      } else if (controller == "pids") {
        ok = write_file(dir + "/pids.max", std::to_string(limits.processes));
        pids_dir_ = dir;
      } else {
        ok = write_file(dir + "/cpu.cfs_period_us", "100000") && write_file(dir + "/cpu.cfs_quota_us", cpu_max);
      }
      if (!ok) break;
      procs_.push_back(dir + "/cgroup.procs");
    }
  }
  if (!ok) {
    end();
    for (const std::string& d : dirs_) rmdir(d.c_str());
    dirs_.clear();
    procs_.clear();
    return false;
  }
  return true;
}

LimitReached BoxCgroup::reached() const {
  if (!memory_dir_.empty() &&
      keyed(memory_dir_ + (version_ == 2 ? "/memory.events" : "/memory.oom_control"), "oom_kill") > 0)
    return {Reached::memory, std::to_string(limits_.memory_bytes >> 20) + " MiB of memory"};
  if (!pids_dir_.empty() && keyed(pids_dir_ + "/pids.events", "max") > 0)
    return {Reached::processes, std::to_string(limits_.processes) + " processes and threads"};
  return {};
}

void BoxCgroup::end() {
  if (dirs_.empty()) return;
  if (version_ == 2 && write_file(dirs_.front() + "/cgroup.kill", "1")) return;
  // Every process of the box joined every hierarchy: one list names them all.
  std::istringstream procs(read_file(dirs_.front() + "/cgroup.procs"));
  for (long pid; procs >> pid;)
    if (pid > 1) ::kill(pid_t(pid), SIGKILL);
}

}  // namespace bench
