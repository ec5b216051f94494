// The repro scenario's place: the folder asked for, beside the module, or the temp folder.
#include "cli/repro_file.h"

#include <filesystem>
#include <system_error>

#include "modfile/file_io.h"

namespace bench {
namespace fs = std::filesystem;
namespace {

// Names the file for both module and check, so several checks of one module do not share a file:
// "dist/lamp.gau" and the check "draw" give "lamp.draw.scn". This first function serves the file's
// one job, finding a place for a repro scenario and writing it there. usable_repro_folder tests a
// folder the user named; write_repro uses that folder alone when there is one, and otherwise tries
// beside the module, then the temp folder.
std::string file_name(const std::string& module, const std::string& check) {
  return modfile::utf8_of(modfile::utf8_path(module).stem()) + "." + check + ".scn";
}

std::string in_folder(const fs::path& dir, const std::string& name) {
  return modfile::utf8_of(dir.empty() ? fs::path(name) : dir / name);
}

// An empty path means that the system names no temp folder; write_repro tests for it before using
// the result.
fs::path temp_folder() {
  std::error_code e;
  fs::path t = fs::temp_directory_path(e);
  return e ? fs::path() : t / "gaugebench-repro";
}

}  // namespace

bool usable_repro_folder(const std::string& dir, std::string& why) {
  fs::path p = modfile::utf8_path(dir);
  std::error_code e;
  if (fs::exists(p, e) && !fs::is_directory(p, e)) {
    why = "--repro '" + dir + "' is not a folder; name a folder to write the repro scenarios in";
    return false;
  }
  // A folder that is already there is no error, though the call then returns false; that is why e
  // is tested and not the result.
  fs::create_directories(p, e);
  if (e) {
    why = "--repro '" + dir + "' cannot be made: " + e.message() + "; name a folder you can write in";
    return false;
  }
  // Only a write shows whether it takes files.
  std::string probe = in_folder(p, ".gaugebench-repro-probe"), error;
  if (!modfile::write_file(probe, std::string(), error)) {
    why = "--repro '" + dir + "' takes no file (" + error + "); name a folder you can write in";
    return false;
  }
  // The probe is removed again; a failure to do so is ignored, as the write has already given the
  // answer.
  fs::remove(modfile::utf8_path(probe), e);
  return true;
}

static std::string repro_path(const std::string& module, const std::string& check, const std::string& dir) {
  if (!dir.empty()) return in_folder(modfile::utf8_path(dir), file_name(module, check));
  return in_folder(modfile::utf8_path(module).parent_path(), file_name(module, check));
}

bool write_repro(const std::string& module, const std::string& check, const std::string& dir,
                 const std::function<std::string(const std::string& path)>& text,
                 std::string& path, std::string& why) {
  path = repro_path(module, check, dir);
  std::string error;
  // The text is made for the path about to be tried, so it is made anew for the temp folder. On
  // success `path` tells the caller which place took the file.
  if (modfile::write_file(path, text(path), error)) return true;
  if (!dir.empty()) {
    why = error;
    return false;
  }
  // The module's folder may be read-only (an installed module, say).
  fs::path temp = temp_folder();
  std::error_code e;
  if (!temp.empty()) fs::create_directories(temp, e);
  std::string beside_error = error;
  path = in_folder(temp, file_name(module, check));
  if (!temp.empty() && !e && modfile::write_file(path, text(path), error)) return true;
  why = beside_error + ", nor into the temp folder (" + error + ")";
  return false;
}

}  // namespace bench
