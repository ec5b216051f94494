// The files around a gauge that make it a project of its own: CMake file,
// presets, README and .gitignore, built and tested with the installed kit.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ProjectFile {
  std::string path;  // relative to the project's folder
  std::string text;  // @NAME@ stands for the gauge's name
};

// The kit is the folder it was installed in (an absolute path), or empty
// when it is not known. The presets read it from $GAUGEKIT; a known kit
// is also named in CMakeUserPresets.json, for this machine's preset local.
std::vector<ProjectFile> standalone_files(const std::string& kit);
// What the author does next, in the words new prints; `folder` is the
// project as the author named it.
std::string standalone_next_steps(const std::string& kit, const std::string& folder);
// Where a kit found beside this program, or named by GAUGEBENCH_KIT,
// lies; empty when there is none.
std::string installed_kit();
// Whether `dir` holds an installed kit.
bool is_kit(const std::string& dir);

}  // namespace bench
