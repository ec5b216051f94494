// The kept token: a private folder of the user's, a file per project, written whole or not at all.
#include "view/token_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "session/token.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bench::view {
namespace {

#ifndef _WIN32
// A folder of the user's own that no one else may enter, made if missing.
bool private_folder(const std::string& dir, std::string& error) {
  mkdir(dir.c_str(), 0700);
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "cannot make the folder '" + dir + "' for the page's token";
    return false;
  }
  if (st.st_uid != getuid() || (st.st_mode & 077)) {
    error = "the folder '" + dir + "' for the page's token is not the user's own with mode 0700; make it so or remove it";
    return false;
  }
  return true;
}

// The user's folder for the token: the runtime folder, else the cache.
bool token_folder(std::string& dir, std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (runtime && runtime[0] == '/') {
    dir = std::string(runtime) + "/gaugebench";
  } else if (cache && cache[0] == '/') {
    if (!private_folder(cache, error) && access(cache, W_OK) != 0) return false;
    dir = std::string(cache) + "/gaugebench";
  } else if (home && home[0] == '/') {
    std::string parent = std::string(home) + "/.cache";
    mkdir(parent.c_str(), 0700);
    dir = parent + "/gaugebench";
  } else {
    error = "neither XDG_RUNTIME_DIR, XDG_CACHE_HOME nor HOME names a folder for the page's token";
    return false;
  }
  return private_folder(dir, error);
}

// FNV-1a of the project's path, as 16 hexadecimal digits.
std::string project_key(const std::string& project) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : project) h = (h ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
  return text;
}

// "TOKEN PORT\n" from a file that is the user's own, private and small.
bool read_kept(const std::string& file, KeptToken& out) {
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  char text[80] = {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 077) &&
            st.st_size < long(sizeof text) && read(fd, text, sizeof text - 1) == st.st_size;
  close(fd);
  if (!ok) return false;
  std::string s(text);
  if (s.size() < 33 || s.find_first_not_of("0123456789abcdef") != 32) return false;
  out.token = s.substr(0, 32);
  out.port = std::atoi(s.c_str() + 32);
  if (out.port < 1 || out.port > 65535) out.port = 0;
  return true;
}

// Written beside under a name of its own, then renamed over: whole or not at all.
bool write_kept(const KeptToken& k, int port) {
  std::string part = k.file + ".XXXXXX";
  int fd = mkstemp(part.data());
  if (fd < 0) return false;
  std::string text = k.token + " " + std::to_string(port) + "\n";
  bool ok = fchmod(fd, 0600) == 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = close(fd) == 0 && ok && rename(part.c_str(), k.file.c_str()) == 0;
  if (!ok) unlink(part.c_str());
  return ok;
}
#endif

}  // namespace

bool keep_token(const std::string& project, bool fresh, KeptToken& out, std::string& error) {
  out = {};
#ifdef _WIN32
  // Kept on Linux only: on Windows the token is this run's.
  (void)project, (void)fresh, (void)error;
  out.token = random_token();
  return true;
#else
  std::string dir;
  if (!token_folder(dir, error)) {
    out.token = random_token();
    return false;
  }
  KeptToken k;
  k.file = dir + "/view-" + project_key(project) + ".token";
  if (!fresh && read_kept(k.file, k)) {
    out = k;
    return true;
  }
  k.token = random_token();
  k.port = 0;
  if (!write_kept(k, 0)) {
    error = "cannot write the page's token to '" + k.file + "'";
    out.token = k.token;
    return false;
  }
  out = k;
  return true;
#endif
}

void remember_port(const KeptToken& kept, int port) {
#ifndef _WIN32
  if (!kept.file.empty() && port != kept.port) write_kept(kept, port);
#else
  (void)kept, (void)port;
#endif
}

}  // namespace bench::view
