// Every file the bench writes for a user: made fresh beside its place and
// renamed into it, so that a link there is refused and never followed.
#include "modfile/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace modfile {
namespace fs = std::filesystem;
namespace {

// A name beside `path` for the fresh file, unlike the last one taken; of a
// fixed length, so that a long name still has room for it.
fs::path temp_beside(const fs::path& path, int attempt) {
  // Shared by every call in the process; being atomic, it lets threads draw numbers at once
  // without a data race.
  static std::atomic<unsigned> counter{0};
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
#ifdef _WIN32
  unsigned long pid = GetCurrentProcessId();
#else
  unsigned long pid = (unsigned long)getpid();
#endif
  std::string tag = std::to_string(pid) + "-" + std::to_string(++counter + unsigned(attempt)) + "-" +
                    std::to_string((unsigned long long)now % 1000000007ull);
  // The temporary file shares the target's folder, so the later rename stays inside one file
  // system. For "out/a.gau" it lands in "out"; for a bare "a.gau" the parent is empty and the name
  // is relative to the current folder.
  return path.parent_path() / (".gaugebench-" + tag + ".part");
}

std::string link_refusal(const std::string& path) {
  return "'" + path + "' is a symbolic link, and the bench writes no file through a link; remove the link or name another file";
}

std::string other_refusal(const std::string& path) {
  return "'" + path + "' is a folder, device or pipe, not a file the bench may replace; name another file";
}

#ifdef _WIN32

// Leaves `temp` empty until a file has really been created, so write_file can tell whether there
// is something to remove.
bool write_fresh(const fs::path& p, const std::vector<uint8_t>& bytes, fs::path& temp, std::string& why) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path fresh = temp_beside(p, attempt);
    HANDLE h = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Only a name already taken is worth another attempt; any other error would meet the next
      // name too.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      why = std::system_category().message(int(GetLastError()));
      return false;
    }
    temp = fresh;
    size_t done = 0;
    while (done < bytes.size()) {
      // WriteFile counts in a DWORD, so a larger size_t must be split: 2.5 GiB goes out as 1, 1
      // and 0.5 GiB.
      DWORD n = 0, want = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
      if (!WriteFile(h, bytes.data() + done, want, &n, nullptr) || n == 0) break;
      done += n;
    }
    // CloseHandle stands first so that the handle is closed even after a short write; an open one
    // would block the move or removal.
    bool ok = CloseHandle(h) && done == bytes.size();
    if (!ok) why = "the disk took only part of it";
    return ok;
  }
  why = "no fresh file could be made beside it";
  return false;
}

bool place(const fs::path& temp, const fs::path& p, std::string& why) {
  if (MoveFileExW(temp.c_str(), p.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  why = std::system_category().message(int(GetLastError()));
  return false;
}

// What is at the place now: nothing or a file (true), or a refusal.
bool replaceable(const fs::path& p, const std::string& path, std::string& why) {
  DWORD a = GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  // Tested before the directory bit, because a link to a folder carries both and should be
  // reported as a link.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) why = link_refusal(path);
  else if (a & FILE_ATTRIBUTE_DIRECTORY) why = other_refusal(path);
  else return true;
  return false;
}

#else

// O_EXCL with O_CREAT makes a new file and follows no link in its place.
bool write_fresh(const fs::path& p, const std::vector<uint8_t>& bytes, fs::path& temp, std::string& why, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path fresh = temp_beside(p, attempt);
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      why = std::strerror(errno);
      return false;
    }
    temp = fresh;
    // A file replaced keeps its permissions.
    if (mode) (void)fchmod(fd, mode);
    size_t done = 0;
    while (done < bytes.size()) {
      // write may take fewer bytes than offered, so the loop goes on from `done`; a signal before
      // any byte went merely repeats the call.
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += size_t(n);
    }
    // Saved before close, which may overwrite errno.
    int write_errno = errno;
    bool ok = ::close(fd) == 0 && done == bytes.size();
    if (!ok) why = done == bytes.size() ? "the disk did not keep it" : std::strerror(write_errno);
    return ok;
  }
  why = "no fresh file could be made beside it";
  return false;
}

// rename replaces a link in its place rather than following it.
bool place(const fs::path& temp, const fs::path& p, std::string& why) {
  if (std::rename(temp.c_str(), p.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

// `mode` comes back as 0 when nothing is at the place, which tells write_fresh to leave the
// permissions open gave the new file.
bool replaceable(const fs::path& p, const std::string& path, std::string& why, mode_t& mode) {
  struct stat st {};
  mode = 0;
  // lstat looks at the link itself, so even a link to a missing target is seen and refused.
  if (lstat(p.c_str(), &st) != 0) return true;
  if (S_ISLNK(st.st_mode)) why = link_refusal(path);
  else if (!S_ISREG(st.st_mode)) why = other_refusal(path);
  else {
    // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
    mode = st.st_mode & 07777;
    return true;
  }
  return false;
}

#endif

}  // namespace

// The old file stays untouched until place succeeds, so a failed write costs the user nothing;
// `error` is set only on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  fs::path p = utf8_path(path);
  // True for an empty path and for one ending in a separator, such as "out/".
  if (p.filename().empty()) {
    error = "'" + path + "' names a folder, not a file; name a file to write";
    return false;
  }
  std::string why;
#ifdef _WIN32
  if (!replaceable(p, path, error)) return false;
  fs::path temp;
  bool made = write_fresh(p, bytes, temp, why);
#else
  mode_t mode = 0;
  if (!replaceable(p, path, error, mode)) return false;
  fs::path temp;
  bool made = write_fresh(p, bytes, temp, why, mode);
#endif
  if (made && place(temp, p, why)) return true;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing, and `why` still holds the first
  // cause.
  if (!temp.empty()) fs::remove(temp, ec);
  error = "cannot write '" + path + "': " + why;
  return false;
}

// The bytes go out as they are, with no newline translation on Windows.
bool write_file(const std::string& path, const std::string& text, std::string& error) {
  return write_file(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

}  // namespace modfile
