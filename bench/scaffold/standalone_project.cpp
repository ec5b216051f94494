// The project files of gaugebench new --standalone, templates/standalone
// with the kit's words filled in, as standalone_project.h says.
#include "scaffold/standalone_project.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "modfile/file_io.h"
#include "scaffold/placeholders.h"
#include "scaffold/template_files.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr char SET_KIT[] =
    "set GAUGEKIT to the folder the gauge kit was installed in (the --prefix of cmake --install --component kit "
    "in the gauge project)";

// The kit's words in the project files, the same wherever the kit lies,
// so that the project can be committed and shared: @CONFIGURE_HINT@ in
// the CMake file's refusal, @KIT_NOTE@ in the README. Only
// CMakeUserPresets.json, which git is told to ignore, names this
// machine's kit (@KIT_IN_JSON@).
std::vector<Placeholder> kit_words(const std::string& kit) {
  std::string quoted = nlohmann::json(kit).dump();  // escaped as JSON wants, quotes and all
  return {{"KIT_IN_JSON", quoted.substr(1, quoted.size() - 2)},
          {"CONFIGURE_HINT", std::string(SET_KIT) + ", then configure with cmake --preset default (or with "
                                 "cmake --preset local, where CMakeUserPresets.json names this machine's kit)"},
          {"KIT_NOTE", "First " + std::string(SET_KIT) + "."}};
}

}  // namespace

std::vector<ProjectFile> standalone_files(const std::string& kit) {
  std::vector<Placeholder> words = kit_words(kit);
  std::vector<ProjectFile> files;
  for (const TemplateSource& t : template_sources())
    if (std::string_view(t.set) == "standalone" || (!kit.empty() && std::string_view(t.set) == "local"))
      files.push_back({t.path, filled_in(t.bytes(), words)});
  return files;
}

std::string standalone_next_steps(const std::string& kit, const std::string& folder) {
  std::string first = kit.empty() ? "To build and test it, " + std::string(SET_KIT) + "; then\n"
                                  : "Build and test it with the kit in " + kit + " (CMakeUserPresets.json names it):\n";
  std::string preset = kit.empty() ? "default" : "local";
  return first + "  cd " + folder + "\n  cmake --preset " + preset + " && cmake --build --preset " + preset +
         " && ctest --preset " + preset + "\n";
}

bool is_kit(const std::string& dir) {
  std::error_code ec;
  // An empty dir is refused first, since the joined path would otherwise be looked up from the
  // root of the file system. The overload with ec returns false on an error instead of throwing.
  return !dir.empty() && fs::is_regular_file(modfile::utf8_path(dir + "/lib/cmake/GaugeKit/GaugeKitConfig.cmake"), ec);
}

std::string installed_kit() {
  std::string named = modfile::environment_text("GAUGEBENCH_KIT");
  if (is_kit(named)) return modfile::utf8_of(fs::absolute(modfile::utf8_path(named)).lexically_normal());
#ifndef _WIN32
  // The kit's native bench is KIT/lib/gaugekit/gaugebench.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::string kit = self.parent_path().parent_path().parent_path().string();
    if (is_kit(kit)) return kit;
  }
#endif
  return "";
}

}  // namespace bench
