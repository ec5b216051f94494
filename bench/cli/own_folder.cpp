// Whose a folder is, and the user's own folders in the cache and the temp folder.
#include "cli/own_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "modfile/file_io.h"
#include "session/token.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bench {
namespace fs = std::filesystem;

#ifdef _WIN32

// Windows gives every user a folder of their own; ownership is not asked.
bool own_plain_folder(const fs::path& dir, std::string& why) {
  std::error_code e;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.empty() ? fs::path(".") : dir, e))
    if (entry.is_symlink(e)) {
      why = "it holds links";
      return false;
    }
  return true;
}

bool user_cache_folder(const fs::path&, fs::path&, std::string& why) {
  why = "the cache folder is for Linux";
  return false;
}

bool private_temp_folder(const std::string& name, fs::path& out, std::string& why) {
  std::error_code e;
  fs::path temp = fs::temp_directory_path(e);
  for (int attempt = 0; !e && attempt < 20; ++attempt) {
    out = temp / (name + "-" + random_token().substr(0, 12));
    if (fs::create_directory(out, e)) return true;
  }
  why = "no fresh folder could be made in the temp folder" + (e ? ": " + e.message() : std::string());
  return false;
}

#else

bool own_plain_folder(const fs::path& dir, std::string& why) {
  fs::path d = dir.empty() ? fs::path(".") : dir;
  struct stat st {};
  if (stat(d.c_str(), &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (st.st_uid != geteuid()) {
    why = "the folder is not yours";
    return false;
  }
  // Anyone may put a link in a folder anyone may write in.
  if (st.st_mode & S_IWOTH) {
    why = "anyone may write in the folder";
    return false;
  }
  std::error_code e;
  fs::directory_iterator entries(d, e);
  for (; !e && entries != fs::directory_iterator(); entries.increment(e))
    if (entries->is_symlink(e)) {
      why = "the folder holds links";
      return false;
    }
  if (e) why = e.message();
  return !e;
}

namespace {

// One level made or found: a folder, no link, this user's, 0700.
bool private_level(const fs::path& p, std::string& why) {
  if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make '" + modfile::utf8_of(p) + "': " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
    why = "'" + modfile::utf8_of(p) + "' is a link, no folder or not yours";
    return false;
  }
  if ((st.st_mode & 07777) != 0700 && chmod(p.c_str(), 0700) != 0) {
    why = "cannot make '" + modfile::utf8_of(p) + "' yours alone: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool user_cache_folder(const fs::path& sub, fs::path& out, std::string& why) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path cache;
  // The base directory rules take only an absolute XDG_CACHE_HOME.
  if (xdg && xdg[0] == '/') cache = xdg;
  else if (home && home[0] == '/') cache = fs::path(home) / ".cache";
  else {
    why = "neither XDG_CACHE_HOME nor HOME names a folder";
    return false;
  }
  std::error_code e;
  fs::create_directories(cache, e);
  if (e) {
    why = "cannot make '" + modfile::utf8_of(cache) + "': " + e.message();
    return false;
  }
  out = cache / "gaugebench";
  if (!private_level(out, why)) return false;
  for (const fs::path& level : sub)
    if (!private_level(out /= level, why)) return false;
  return true;
}

bool private_temp_folder(const std::string& name, fs::path& out, std::string& why) {
  std::error_code e;
  fs::path temp = fs::temp_directory_path(e);
  if (e) {
    why = "there is no temp folder: " + e.message();
    return false;
  }
  std::string pattern = modfile::utf8_of(temp / (name + "-XXXXXX"));
  if (!mkdtemp(pattern.data())) {
    why = "cannot make a folder in '" + modfile::utf8_of(temp) + "': " + std::strerror(errno);
    return false;
  }
  out = pattern;
  return true;
}

#endif

}  // namespace bench
