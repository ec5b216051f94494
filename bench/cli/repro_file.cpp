// The repro scenario's place: the folder asked for, beside the module, or
// a folder of the user's own.
#include "cli/repro_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/own_folder.h"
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

// The cache's folder for the repros of modules in `folder`: one a folder,
// named by a hash of where it is, so that modules of one name stay apart.
fs::path cache_sub(const fs::path& folder) {
  std::error_code e;
  fs::path real = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, e);
  std::string name = modfile::utf8_of(e ? folder : real);
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
  return fs::path("repro") / hex;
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

bool write_repro(const std::string& module, const std::string& check, const std::string& dir,
                 const std::function<std::string(const std::string& path)>& text,
                 std::string& path, std::string& why) {
  const std::string name = file_name(module, check);
  std::string error;
  if (!dir.empty()) {
    path = in_folder(modfile::utf8_path(dir), name);
    if (modfile::write_file(path, text(path), error)) return true;
    why = error;
    return false;
  }
  // Beside the module only in a folder of the user's own that holds no
  // link: a stranger's folder may hold one where the repro would go.
  fs::path beside = modfile::utf8_path(module).parent_path();
  std::string not_beside;
  if (own_plain_folder(beside, not_beside)) {
    path = in_folder(beside, name);
    if (modfile::write_file(path, text(path), error)) return true;
    not_beside = error;  // a read-only folder (an installed module, say)
  }
  fs::path own;
  std::string no_cache, no_temp;
  if (user_cache_folder(cache_sub(beside), own, no_cache)) {
    path = in_folder(own, name);
    if (modfile::write_file(path, text(path), error)) return true;
    no_cache = error;
  }
  if (private_temp_folder("gaugebench-repro", own, no_temp)) {
    path = in_folder(own, name);
    if (modfile::write_file(path, text(path), error)) return true;
    no_temp = error;
  }
  why = "not beside the module (" + not_beside + "), nor in the cache (" + no_cache + "), nor in the temp folder (" +
        no_temp + ")";
  return false;
}

}  // namespace bench
