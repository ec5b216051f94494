// The project files of gaugebench new --standalone, as standalone_project.h
// says.
#include "scaffold/standalone_project.h"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "modfile/file_io.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// Begins with a slash because presets() appends it directly to the kit's folder or to
// $env{GAUGEKIT}.
constexpr char TOOLCHAIN[] = "/lib/cmake/GaugeKit/mingw-i686.cmake";
constexpr char SET_KIT[] =
    "set GAUGEKIT to the folder the gauge kit was installed in (the --prefix of cmake --install --component kit "
    "in the gauge project)";

// The raw string is cut in two so that the advice in what lands inside CMake's quoted error
// message; that text must therefore hold no double quote. @NAME@ is left in for the caller to
// replace.
std::string cmake_file(bool known) {
  std::string what = known ? "configure with cmake --preset default, whose CMakePresets.json names the kit"
                           : std::string(SET_KIT) + ", then configure with cmake --preset default";
  return R"(# @NAME@: a gauge module built against the installed gauge kit, with
# its checks and its preview as ctest tests. README.md says how.
cmake_minimum_required(VERSION 3.25)
# Without the kit's toolchain project() would look for this machine's
# resource compiler and fail on that instead. The leading space keeps
# CMake from breaking the line.
if(NOT CMAKE_TOOLCHAIN_FILE OR NOT EXISTS "${CMAKE_TOOLCHAIN_FILE}")
  message(FATAL_ERROR " @NAME@ is built with the gauge kit's toolchain: )" +
         what + R"(")
endif()
project(@NAME@ CXX RC)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

find_package(GaugeKit 1.0 REQUIRED)
add_gauge(@NAME@ SOURCES records.cpp @NAME@.cpp)

enable_testing()
gaugebench_add_check(@NAME@)
gaugebench_add_scenario(@NAME@ preview.scn)
)";
}

std::string presets(const std::string& kit) {
  using json = nlohmann::ordered_json;
  // With no known kit, CMake itself expands $env{GAUGEKIT} when it reads the presets, so the
  // variable must be set at configure time. A known kit such as /opt/kit is written out, giving
  // /opt/kit/lib/cmake/GaugeKit/mingw-i686.cmake as the toolchain.
  std::string root = kit.empty() ? "$env{GAUGEKIT}" : kit;
  json configure = {{"name", "default"},
                    {"displayName", "@NAME@ with the gauge kit"},
                    {"binaryDir", "${sourceDir}/build"},
                    {"toolchainFile", root + TOOLCHAIN},
                    {"cacheVariables", {{"CMAKE_PREFIX_PATH", root}, {"CMAKE_BUILD_TYPE", "Release"}}}};
  // Version 3 of the presets format is the first that knows toolchainFile. json::array keeps each
  // list of presets an array although it has one entry, and ordered_json writes the keys in the
  // order given here.
  json doc = {{"version", 3},
              {"configurePresets", json::array({configure})},
              {"buildPresets", json::array({{{"name", "default"}, {"configurePreset", "default"}}})},
              {"testPresets", json::array({{{"name", "default"},
                                            {"configurePreset", "default"},
                                            {"output", {{"outputOnFailure", true}}}}})}};
  return doc.dump(2) + "\n";
}

std::string readme(const std::string& kit) {
  // The same choice as in cmake_file and standalone_next_steps: an empty kit asks the user to set
  // GAUGEKIT, a known one is named. Keep the three in step with what presets() writes.
  std::string where = kit.empty() ? "First " + std::string(SET_KIT) + ".\n"
                                  : "CMakePresets.json names the kit in " + kit +
                                        "; change it there to build with another.\n";
  return "# @NAME@\n"
         "\n"
         "A gauge module, build/@NAME@.gau, built with the gauge kit.\n" +
         where +
         "\n"
         "    cmake --preset default          # configures build/ with the kit's toolchain\n"
         "    cmake --build --preset default  # builds build/@NAME@.gau\n"
         "    ctest --preset default          # gaugebench check, and preview.scn replayed\n"
         "\n"
         "The records are in records.cpp, the routines in @NAME@.cpp, the bitmaps in res/\n"
         "(listed in @NAME@.rc); preview.scn is the scenario whose expect steps the\n"
         "tests hold it to.\n";
}

}  // namespace

std::vector<ProjectFile> standalone_files(const std::string& kit) {
  return {{"CMakeLists.txt", cmake_file(!kit.empty())},
          {"CMakePresets.json", presets(kit)},
          {"README.md", readme(kit)},
          {".gitignore", "build/\n"}};
}

std::string standalone_next_steps(const std::string& kit, const std::string& folder) {
  std::string first = kit.empty() ? "To build and test it, " + std::string(SET_KIT) + "; then\n"
                                  : "Build and test it with the kit in " + kit + ":\n";
  return first + "  cd " + folder + "\n  cmake --preset default && cmake --build --preset default && ctest --preset default\n";
}

bool is_kit(const std::string& dir) {
  std::error_code ec;
  // An empty dir is refused first, since the joined path would otherwise be looked up from the
  // root of the file system. The overload with ec returns false on an error instead of throwing.
  return !dir.empty() && fs::is_regular_file(modfile::utf8_path(dir + "/lib/cmake/GaugeKit/GaugeKitConfig.cmake"), ec);
}

std::string installed_kit() {
  // GAUGEBENCH_KIT comes first, but only when it really holds a kit; a wrong value is passed over
  // without a message and the search goes on.
  const char* named = std::getenv("GAUGEBENCH_KIT");
  // Made absolute because the result is written into the project's presets, where a relative path
  // would no longer start from the current folder.
  if (named && is_kit(named)) return modfile::utf8_of(fs::absolute(modfile::utf8_path(named)).lexically_normal());
#ifndef _WIN32
  // The kit's native bench is KIT/lib/gaugekit/gaugebench.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Three steps up from the program: /opt/kit/lib/gaugekit/gaugebench, then
    // /opt/kit/lib/gaugekit, /opt/kit/lib and /opt/kit. is_kit then checks the result, so a bench
    // run from elsewhere yields no kit.
    std::string kit = self.parent_path().parent_path().parent_path().string();
    if (is_kit(kit)) return kit;
  }
#endif
  return "";
}

}  // namespace bench
