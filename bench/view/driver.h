// One module for the page's server, hosted in a child process of its own
// (gaugebench.exe __view-host), so that a module that crashes, hangs or
// ends its process takes only that child down. The child answers the
// questions of LocalDriver; after it has gone, alive() is false, stopped()
// says how in words, and open() starts a fresh child.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "pixels.h"

namespace bench::view {

class Driver {
 public:
  Driver();
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // How long one request may take before the module counts as hung and
  // its process is ended.
  void set_timeout(std::chrono::seconds t);

  // False when the file is no module the host can load; a module that
  // crashes or hangs in its install is open and at once stopped.
  bool open(const std::string& path, std::string& error);
  void close();
  bool alive() const;
  std::string stopped() const;

  // As LocalDriver::apply.
  nlohmann::json apply(const std::string& line);
  // Draws a frame (as a `frame` step), then takes the state and the events
  // since the last show, in one round trip. False when nothing was drawn.
  bool show(Pixels& frame, nlohmann::json& state, nlohmann::json& events);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The child's side: serves LocalDriver over the pipes it was given.
int view_host_main(int argc, char** argv);

}  // namespace bench::view
