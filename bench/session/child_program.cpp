// Where the child program and its launcher are, as child_program.h says.
#include "session/child_program.h"

#include <filesystem>

#include "modfile/file_io.h"

#ifdef _WIN32
#include <windows.h>

#include "host/wide_path.h"
#else
#include <unistd.h>
#endif

namespace bench {
namespace {

constexpr char CHILD_NAME[] = "gaugebench-child.exe";
// One way only: sandbox_off() sets it and nothing clears it.
bool sandbox_disabled = false;

std::string own_folder() {
#ifdef _WIN32
  std::vector<wchar_t> name(32768);
  // The call returns the length it wrote, which cuts the string to the path itself.
  std::wstring self(name.data(), GetModuleFileNameW(nullptr, name.data(), DWORD(name.size())));
  return modfile::utf8_of(std::filesystem::path(self).parent_path());
#else
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
#endif
}

}  // namespace

std::vector<std::string> child_command(const std::string& program) {
  std::string child = !program.empty() ? program : modfile::environment_text("GAUGEBENCH_CHILD");
  if (child.empty()) {
    child = own_folder() + "/" + CHILD_NAME;
#ifdef GAUGEBENCH_BUILT_CHILD
    std::error_code ec;
    if (!std::filesystem::exists(modfile::utf8_path(child), ec)) child = GAUGEBENCH_BUILT_CHILD;
#endif
  }
#ifdef _WIN32
  return {child};
#else
  std::string wine = modfile::environment_text("GAUGEBENCH_WINE");
#ifdef GAUGEBENCH_BUILT_WINE
  if (wine.empty()) wine = GAUGEBENCH_BUILT_WINE;
#endif
  if (wine.empty()) wine = "/usr/bin/wine";
  return {wine, child};
#endif
}

std::string wine_prefix() {
  std::string p = modfile::environment_text("GAUGEBENCH_WINE_PREFIX");
#ifdef GAUGEBENCH_BUILT_PREFIX
  if (p.empty()) p = GAUGEBENCH_BUILT_PREFIX;
#endif
  return p;
}

std::string wine_home() {
  std::string p = modfile::environment_text("GAUGEBENCH_WINE_HOME");
#ifdef GAUGEBENCH_BUILT_HOME
  if (p.empty()) p = GAUGEBENCH_BUILT_HOME;
#endif
  return p;
}

bool sandbox_wanted() { return !sandbox_disabled && modfile::environment_text("GAUGEBENCH_SANDBOX") != "off"; }

void sandbox_off() { sandbox_disabled = true; }

}  // namespace bench
