// The scenarios at hand for a module: the --scenario given, the .scn files
// beside the module, and those of its gauge's folder under a gauges/ of the
// project (dist/lamp.gau: gauges/lamp/), for the page to play with a click.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bench::view {

struct ScenarioFile {
  std::string path;
  std::string folder;  // as the page shows it: the folder's last two names
  bool again = false;  // the --scenario given: played again after each reload
};

// At most 50, the given one first, then by folder and name.
std::vector<ScenarioFile> scenarios_for(const std::string& module, const std::string& given);

// [{"index", "name", "folder", "again"}] for the page.
nlohmann::json scenario_list(const std::vector<ScenarioFile>& files);

}  // namespace bench::view
