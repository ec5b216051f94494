// A module file loaded afresh beside the one shown, and the recording replayed into it.
#include <sys/stat.h>

#include <chrono>
#include <ctime>

#include "view/live_gauge.h"

namespace bench::view {
namespace {

using nlohmann::json;

// The file's modification time as the page says it, e.g. "12:03:41".
std::string built_at(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  std::time_t t = st.st_mtime;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// The page's banners name the file only; its tab tells folders apart.
std::string file_name(const std::string& path) {
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

void LiveGauge::reload_later() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back([this] { reload(); });
  }
  work_.notify_one();
}

void LiveGauge::expect_build() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back([this] { start_spare(); });
  }
  work_.notify_one();
}

// On the worker, whose thread the child lives as long as: only the
// launch, so the worker goes on while the child boots.
void LiveGauge::start_spare() {
  if (spare_ || !spare_budget_ || !spare_budget_->take()) return;
  spare_ = std::make_unique<Driver>();
  spare_->set_timeout(timeout_);
  // One that did not start holds no place: the reload starts its own, and
  // says why when that fails too.
  std::string unused;
  if (spare_->start(path_, unused)) return;
  spare_.reset();
  spare_budget_->give();
}

// On the worker: the module loaded afresh into `d`, in the child started
// ahead when there is one (and then the next is started).
bool LiveGauge::open_into(Driver& d, std::string& error) {
  std::unique_ptr<Driver> spare = std::move(spare_);
  if (spare) spare_budget_->give();
  if (!spare || !spare->alive()) return d.open(path_, error);
  d.close();
  d.swap(*spare);
  bool opened = d.load(error);
  start_spare();
  return opened;
}

// On the worker. The new child is started before the old one ends, so a
// file that does not load leaves the module shown as it was. An author
// who rebuilt a module once will again: the next child starts at once.
json LiveGauge::reload() {
  json r = reload_now();
  start_spare();
  return r;
}

json LiveGauge::reload_now() {
  std::string built = built_at(path_);
  std::string name = file_name(path_) + (built.empty() ? "" : " (built " + built + ")");
  Driver fresh;
  fresh.set_timeout(timeout_);
  std::string error;
  bool opened = open_into(fresh, error);
  if (opened && !fresh.alive()) error = fresh.stopped();
  if (!opened || !fresh.alive()) {
    std::string text = name + " was not loaded: " + error + "; the build loaded before runs on and is shown";
    reloaded(false, false, text);
    return {{"ok", false}, {"error", text}};
  }
  driver_.swap(fresh);
  fresh.close();
  open_error_.clear();
  crashed_ = false;
  last_rgba_.clear();
  std::vector<std::string> recorded;
  uint64_t from = 0;  // the new build's first log entry
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.crashed.clear();
    recorded.swap(lines_);
    log_.push_back({{"kind", "host"}, {"text", "reloaded " + name + "; replaying " +
                                                   std::to_string(recorded.size()) + " recorded lines"}});
    from = log_first_ + log_.size();
  }
  replay(recorded);
  // A build that faults in its install, first update or draw is no good
  // reload: said as run says it, with the new build shown as it stands.
  // Said after "host fault": " GB103: ..." as run says it, ": ..." without an ID.
  std::string fault = first_fault_since(from);
  if (fault.empty() && !driver_.alive()) fault = ": " + driver_.stopped();
  if (!fault.empty()) {
    std::string text = name + ": host fault" + fault + "; the new build is shown" +
                       (driver_.alive() ? ", unsound after its fault" : ", stopped: Install starts it afresh");
    reloaded(true, true, text);
    return {{"ok", true}, {"fault", text}};
  }
  reloaded(true, false, "reloaded " + name);
  return {{"ok", true}};
}

std::string LiveGauge::first_fault_since(uint64_t from) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (uint64_t n = std::max(from, log_first_); n < log_first_ + log_.size(); ++n) {
    const json& e = log_[n - log_first_];
    if (e.value("kind", "") != "fault") continue;
    std::string text = e.value("text", "");
    if (e.contains("id")) return " " + text;
    // The child's words may already say what run prefixes.
    return ": " + (text.rfind("host fault: ", 0) == 0 ? text.substr(12) : text);
  }
  return "";
}

json LiveGauge::restart_replaying() {
  std::vector<std::string> recorded;
  size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recorded = lines_;
    dropped = shown_.lines_dropped;
  }
  json r = restart();
  if (!r.value("ok", false)) return r;
  {
    // The replay records the first frame again, in place of restart's.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!recorded.empty()) lines_.clear();
    shown_.lines_dropped += dropped;
  }
  if (!recorded.empty()) replay(recorded);
  return r;
}

// The recording as it was made: each run of lines up to a frame in one
// go, so that it is recorded again line for line.
void LiveGauge::replay(const std::vector<std::string>& lines) {
  if (lines.empty()) perform({});
  std::vector<std::string> batch;
  for (const std::string& line : lines) {
    if (line != "frame") {
      batch.push_back(line);
      continue;
    }
    perform(batch);
    batch.clear();
    if (!driver_.alive()) return;
  }
  if (!batch.empty()) perform(batch);
}

void LiveGauge::reloaded(bool loaded, bool fault, const std::string& text) {
  bool ok = loaded && !fault;
  checks_.run_later();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    int count = shown_.reload.is_object() ? shown_.reload.value("count", 0) : 0;
    shown_.reload = {{"count", count + 1}, {"ok", ok}, {"loaded", loaded}, {"text", text}};
    // Marked, so that the page's fault banner starts again after it.
    log_.push_back({{"kind", ok ? "host" : "fault"}, {"text", text}, {"reload", true}});
    ++shown_.seq;
    shown_.log_end = log_first_ + log_.size();
  }
  changed_.notify_all();
}

}  // namespace bench::view
