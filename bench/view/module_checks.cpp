// The checks run by the bench's own program beside the page, their JSON taken only in its shape.
#include "view/module_checks.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "checks/findings.h"
#include "session/child_program.h"
#include "session/process.h"

#include "modfile/file_io.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace bench::view {
namespace {

using nlohmann::json;

constexpr size_t MAX_OUTPUT = 4 << 20;   // a report of every check is a few KiB
constexpr int RUN_MS = 600 * 1000;       // a check run that takes longer has hung
std::mutex one_at_a_time;                // each run is a sandbox, with wine in it

// The running executable's path, so that the checks are those of this same build; empty when the
// system does not tell it, which run_once turns into a failed result.
std::string own_program() {
#ifdef _WIN32
  std::vector<wchar_t> name(32768);
  return modfile::utf8_of(std::filesystem::path(std::wstring(name.data(), GetModuleFileNameW(nullptr, name.data(), DWORD(name.size())))));
#else
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
#endif
}

// A missing key or a value of another type reads as an empty string, so a misshapen report neither
// throws here nor gets through in another type.
std::string text_of(const json& j, const char* key, size_t most) {
  auto at = j.find(key);
  return at != j.end() && at->is_string() ? at->get<std::string>().substr(0, most) : std::string();
}

// A cause or warning, with what its kind means.
json finding_of(const json& f, bool warning) {
  json out = {{"id", text_of(f, "id", 8)}, {"text", text_of(f, "text", 2000)}, {"warning", warning}};
  // These three come from this program's own table, not from the report; an id that is not in it
  // leaves them out altogether.
  if (const FindingKind* k = find_finding(out["id"].get<std::string>())) {
    out["name"] = k->name;
    out["summary"] = k->summary;
    out["explain"] = k->help;
  }
  return out;
}

}  // namespace

bool checks_for_page(const std::string& text, json& out, std::string& error) {
  // With exceptions off, text that does not parse gives a discarded value, which is no object and
  // so is refused by the next test.
  json doc = json::parse(text, nullptr, false);
  if (!doc.is_object() || !doc.contains("results") || !doc["results"].is_array()) {
    error = "the check's report is not the JSON it writes";
    return false;
  }
  out = {{"results", json::array()}};
  for (const json& r : doc["results"]) {
    if (!r.is_object() || out["results"].size() >= 64) continue;
    json one = {{"check", text_of(r, "check", 64)}, {"verdict", text_of(r, "verdict", 16)}, {"findings", json::array()}};
    // Causes are taken before warnings and share one limit of 50: 30 causes and 40 warnings keep
    // all 30 and the first 20. The key's first letter sets the warning flag.
    for (const char* list : {"causes", "warnings"}) {
      auto at = r.find(list);
      if (at == r.end() || !at->is_array()) continue;
      for (const json& f : *at)
        if (f.is_object() && one["findings"].size() < 50) one["findings"].push_back(finding_of(f, list[0] == 'w'));
    }
    out["results"].push_back(std::move(one));
  }
  const json& s = doc.value("summary", json::object());
  out["summary"] = json::object();
  // A count that is missing, negative or fractional is left out rather than shown as 0.
  for (const char* k : {"checks", "passed", "warned", "failed", "not_run"})
    if (s.is_object() && s.contains(k) && s[k].is_number_unsigned()) out["summary"][k] = s[k];
  return true;
}

ModuleChecks::ModuleChecks(std::string path) : path_(std::move(path)) {
  result_ = {{"state", "waiting"}, {"count", 0}, {"results", json::array()}};
  thread_ = std::thread([this] { runner(); });
}

ModuleChecks::~ModuleChecks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that the runner cannot miss it between testing and sleeping;
    // run_once polls it too.
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ModuleChecks::run_later() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A flag, not a count: several calls before a run starts make one run.
    due_ = true;
  }
  wake_.notify_all();
}

json ModuleChecks::result() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

int ModuleChecks::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_.value("count", 0);
}

void ModuleChecks::runner() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || due_; });
      if (quit_) return;
      // Cleared before the run, so a call during it sets the flag again and brings another pass.
      due_ = false;
      result_["state"] = "running";
    }
    json r;
    {
      // Taken without mutex_, so result() and run_later() do not wait while another module has its
      // turn.
      std::lock_guard<std::mutex> turn(one_at_a_time);
      r = run_once();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // r is a fresh object, so the count is carried over; failed runs count too.
    r["count"] = result_.value("count", 0) + 1;
    // A build that came meanwhile is checked next.
    if (due_) r["state"] = "running";
    result_ = std::move(r);
  }
}

json ModuleChecks::run_once() {
  auto failed = [](const std::string& why) { return json{{"state", "failed"}, {"error", why}, {"results", json::array()}}; };
  std::string self = own_program();
  if (self.empty()) return failed("the bench cannot find its own program to run check");
  std::vector<std::string> argv = {self, "check", path_, "--json"};
  if (!sandbox_wanted()) argv.push_back("--no-sandbox");
  ChildProcess p;
  std::string error;
  if (!p.spawn(argv, error)) return failed(error);
  p.close_input();
  std::string out;
  char buffer[65536];
  // In short waits, so that a view ending ends the run too.
  for (int waited = 0; waited < RUN_MS;) {
    // Only empty waits count towards RUN_MS: 3000 of them at 200 ms make the 600 s. A child that
    // keeps writing is held by MAX_OUTPUT instead.
    long n = p.read_some(buffer, sizeof buffer, 200);
    if (n < 0 || out.size() > MAX_OUTPUT) break;
    if (n == 0) {
      waited += 200;
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) break;
      continue;
    }
    out.append(buffer, size_t(n));
  }
  if (!p.wait(1000)) {
    p.kill();
    return failed("the checks did not end within " + std::to_string(RUN_MS / 1000) + " s");
  }
  json page;
  if (!checks_for_page(out, page, error)) return failed(error);
  page["state"] = "done";
  return page;
}

}  // namespace bench::view
