// A module driven in this process: what the page's host process does for
// the page's server (view_host.cpp). Every answer is JSON.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "pixels.h"

namespace bench::view {

class LocalDriver {
 public:
  LocalDriver();
  ~LocalDriver();
  LocalDriver(const LocalDriver&) = delete;
  LocalDriver& operator=(const LocalDriver&) = delete;

  // Loads and installs the module, as `gaugebench run` starts a scenario.
  bool open(const std::string& path, std::string& error);
  void close();
  // One scenario step line other than `frame`:
  // {"ok": bool, "error": text (a refused line or a failed expectation)}.
  nlohmann::json apply(const std::string& line);
  // Draws what the host would draw now, as a `frame` step does.
  bool frame(Pixels& out);
  // {"name", "version", "registered", "elements": [{"image", "kind", "x",
  // "y", "width", "height", "state", "hidden"}], "areas": [{"x", "y",
  // "width", "height", "cursor"}], "variables": [{"id", "value"}],
  // "named": [{"name", "value"}], "keys": [{"event", "parameter",
  // "count"}]}. "variables" are those the gauge uses.
  nlohmann::json state();
  // What happened since the last call, in order: [{"kind": "call" | "op" |
  // "key" | "write" | "fault", "text": ...}].
  nlohmann::json events();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bench::view
