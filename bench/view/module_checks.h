// A module's checks on the page: `gaugebench check MODULE --json` in a
// process of its own, contained as the command's own children are, run in
// the background at start and after each reload, one module at a time, so
// that no module's worker or stream ever waits for them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace bench::view {

class ModuleChecks {
 public:
  explicit ModuleChecks(std::string path);
  ~ModuleChecks();
  ModuleChecks(const ModuleChecks&) = delete;
  ModuleChecks& operator=(const ModuleChecks&) = delete;

  // The checks run again, on the file as it is then.
  void run_later();
  // {"state": "waiting" | "running" | "done" | "failed", "count": runs
  // finished, "error"?, "results": [{"check", "verdict", "findings":
  // [{"id", "text", "warning", "name", "summary", "explain"}]}], "summary"}.
  nlohmann::json result() const;
  // Runs finished, for the module list without the whole result.
  int count() const;

 private:
  void runner();
  nlohmann::json run_once();

  const std::string path_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool due_ = false;
  bool quit_ = false;
  nlohmann::json result_;
  std::thread thread_;
};

// The checks' JSON as the page takes it: only the fields it shows, each
// of its shape and bounded, with each finding's explanation; false with
// why when `text` is no such document.
bool checks_for_page(const std::string& text, nlohmann::json& out, std::string& error);

}  // namespace bench::view
