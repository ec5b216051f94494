// The page's expect frame references, kept in a folder of their own.
#include "view/reference_folder.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "modfile/file_io.h"
#include "session/cleanup.h"
#include "session/token.h"

namespace bench::view {

namespace fs = std::filesystem;

// Keeps reference PNGs in one folder under the system's temporary folder, made at the first keep
// and held in path_. An empty path_ means no folder yet: has answers false and the destructor has
// nothing to remove. Both keep and has put a name through plain_name before joining it to the
// folder. scenario only forms the path page.scn beside the references; nothing here writes that
// file.
ReferenceFolder::~ReferenceFolder() {
  if (path_.empty()) return;
  std::error_code e;
  fs::remove_all(modfile::utf8_path(path_), e);
  forget_leftover(Leftover::folder, path_);
}

bool ReferenceFolder::plain_name(const std::string& name) {
  // Five characters is the least that fits: a.png passes, while .png alone fails here.
  if (name.size() < 5 || name.size() > 100 || !std::isalnum(uint8_t(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(uint8_t(c)) && c != '.' && c != '-' && c != '_') return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = char(std::tolower(uint8_t(c)));
  return ext == ".png";
}

bool ReferenceFolder::keep(const std::string& name, const std::vector<uint8_t>& png, std::string& why) {
  if (!plain_name(name)) {
    why = "the page takes references by a plain file name ending .png, not '" + name.substr(0, 100) + "'";
    return false;
  }
  if (path_.empty()) {
    std::error_code e;
    fs::path dir = fs::temp_directory_path(e);
    if (!e) {
      dir /= "gaugebench-view-" + random_token();
      fs::create_directory(dir, e);
      if (!e) fs::permissions(dir, fs::perms::owner_all, e);
    }
    if (e) {
      why = "the bench could not make a folder for the references in the system's temporary folder: " + e.message();
      return false;
    }
    // Set only once the folder and its permissions are in place, so a failed try leaves path_
    // empty and the next keep starts again with a new token.
    path_ = modfile::utf8_of(dir);
    // A signal that ends the view takes it away too.
    remember_leftover(Leftover::folder, path_);
  }
  std::string error;
  if (!modfile::write_file(modfile::utf8_of(modfile::utf8_path(path_) / name), png, error)) {
    why = "the bench could not keep the reference: " + error;
    return false;
  }
  return true;
}

bool ReferenceFolder::has(const std::string& name) const {
  std::error_code e;
  return !path_.empty() && plain_name(name) && fs::is_regular_file(modfile::utf8_path(path_) / name, e);
}

std::string ReferenceFolder::scenario() const {
  return modfile::utf8_of(modfile::utf8_path(path_) / "page.scn");
}

}  // namespace bench::view
