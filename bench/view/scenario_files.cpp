// The .scn files near a module, found by name only: nothing is read until the page picks one.
#include "view/scenario_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "modfile/file_io.h"

namespace bench::view {
namespace {

namespace fs = std::filesystem;
// Gathers the .scn files near a module into one list: the given scenario, the module's folder,
// then the nearest gauges folder named for its stem. add_folder adds nothing once the list holds
// MOST. A folder that cannot be read adds no files rather than failing the call. scenario_list
// then numbers the entries by their place.
constexpr size_t MOST = 50;
constexpr int PARENTS = 3;  // how far up from the module a gauges/ folder is looked for

std::string shown_folder(const fs::path& dir) {
  // For /p/gauges/lamp this gives gauges/lamp; for /lamp just lamp, as the root has no name.
  fs::path parent = dir.parent_path();
  std::string last = modfile::utf8_of(dir.filename());
  return parent.has_filename() ? modfile::utf8_of(parent.filename()) + "/" + last : last;
}

void add_folder(const fs::path& dir, std::vector<ScenarioFile>& out) {
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end && found.size() < MOST; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code type;
    if (p.extension() == ".scn" && it->is_regular_file(type)) found.push_back(p);
  }
  // Directory order is unspecified; sorting keeps the numbers steady between requests.
  std::sort(found.begin(), found.end());
  for (const fs::path& p : found)
    if (out.size() < MOST) out.push_back({modfile::utf8_of(p), shown_folder(dir), false});
}

}  // namespace

std::vector<ScenarioFile> scenarios_for(const std::string& module, const std::string& given) {
  std::vector<ScenarioFile> out;
  std::error_code ec;
  if (!given.empty()) {
    fs::path g = fs::absolute(modfile::utf8_path(given), ec);
    out.push_back({modfile::utf8_of(g), shown_folder(g.parent_path()), true});
  }
  fs::path file = fs::absolute(modfile::utf8_path(module), ec);
  fs::path dir = file.parent_path();
  add_folder(dir, out);
  std::string stem = modfile::utf8_of(file.stem());
  fs::path up = dir;
  // For /p/dist/lamp.gau this tries /p/dist/gauges/lamp, then /p/gauges/lamp, and ends at the
  // root.
  for (int i = 0; i < PARENTS && up.has_relative_path(); ++i, up = up.parent_path()) {
    fs::path own = up / "gauges" / modfile::utf8_path(stem);
    // A module already in its gauges folder had that folder added above; the comparison keeps its
    // files from being listed twice.
    if (fs::is_directory(own, ec) && own != dir) {
      add_folder(own, out);
      break;
    }
  }
  // The given one once, first.
  if (!given.empty())
    out.erase(std::remove_if(out.begin() + 1, out.end(), [&](const ScenarioFile& f) { return f.path == out[0].path; }), out.end());
  return out;
}

nlohmann::json scenario_list(const std::vector<ScenarioFile>& files) {
  nlohmann::json list = nlohmann::json::array();
  for (size_t i = 0; i < files.size(); ++i)
    list.push_back({{"index", i},
                    {"name", modfile::utf8_of(modfile::utf8_path(files[i].path).filename())},
                    {"folder", files[i].folder},
                    {"again", files[i].again}});
  return list;
}

}  // namespace bench::view
