// Files by UTF-8 path through std::filesystem, which speaks wide paths to
// Windows and bytes to Linux.
#include "modfile/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace modfile {
namespace fs = std::filesystem;

// Opens, reads and writes whole files named by UTF-8 strings, and hands the program its arguments
// as UTF-8 too. readable_file and read_file share open_readable, which refuses directories,
// devices, pipes and oversized files before a byte is read, so both give the same reasons. On
// Windows utf8_path turns a name into a wide path before the open; elsewhere the bytes go to fopen
// as they are.
fs::path utf8_path(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_of(const fs::path& path) {
  std::u8string u = path.u8string();
  return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

FILE* open_file(const std::string& path, const char* mode) {
#ifdef _WIN32
  std::wstring wide_mode(mode, mode + std::strlen(mode));
  return _wfopen(utf8_path(path).c_str(), wide_mode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// A device or a pipe would never end, or end somewhere else each time.
bool regular_file(FILE* f) {
#ifdef _WIN32
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) == FILE_TYPE_DISK;
#else
  struct stat st {};
  return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

namespace {

// The file open at its start with its size, once it is known to be a
// regular file the bench would read; null with the reason otherwise.
FILE* open_readable(const std::string& path, long long& size, std::string& reason) {
  std::error_code ec;
  if (fs::is_directory(utf8_path(path), ec)) {
    reason = "'" + path + "' is not a regular file (a directory)";
    return nullptr;
  }
#ifdef _WIN32
  FILE* f = open_file(path, "rb");
#else
  // Opened without waiting: the open of a FIFO for reading would wait for a
  // writer for ever. Only a regular file goes on, and blocking again.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "'" + path + "' is not a regular file (" +
             (S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISSOCK(st.st_mode) ? "a socket" : "a device") + ")";
    return nullptr;
  }
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (fd >= 0 && !f) close(fd);
#endif
  if (!f) {
    // A socket cannot be opened at all (ENXIO).
    const std::string why = errno == ENOENT ? "no such file"
                            : errno == ENXIO ? "not a regular file (a socket)"
                                             : std::strerror(errno);
    reason = "cannot open '" + path + "': " + why;
    return nullptr;
  }
  auto refuse = [&](const std::string& why) -> FILE* {
    std::fclose(f);
    reason = "'" + path + "' " + why;
    return nullptr;
  };
  if (!regular_file(f)) return refuse("is not a regular file (a device or a pipe)");
  if (std::fseek(f, 0, SEEK_END) != 0) return refuse("cannot be read: its size is unknown");
#ifdef _WIN32
  size = _ftelli64(f);
#else
  size = ftello(f);
#endif
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return refuse("cannot be read: its size is unknown");
  if (size > MAX_FILE_BYTES)
    return refuse("is " + std::to_string(size >> 20) + " MiB; the bench reads modules of up to " +
                  std::to_string(MAX_FILE_BYTES >> 20) + " MiB");
  return f;
}

}  // namespace

bool readable_file(const std::string& path, std::string& reason) {
  long long size = 0;
  FILE* f = open_readable(path, size, reason);
  if (f) std::fclose(f);
  return f != nullptr;
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason) {
  long long size = 0;
  FILE* f = open_readable(path, size, reason);
  if (!f) return false;
  auto refuse = [&](const std::string& why) {
    std::fclose(f);
    reason = "'" + path + "' " + why;
    return false;
  };
  // The size was capped by open_readable, which bounds this allocation. An empty file gives an
  // empty vector and success; one that shrinks after it was measured gives a short read and is
  // refused.
  bytes.assign(size_t(size), 0);
  if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return refuse("cannot be read to its end");
  std::fclose(f);
  return true;
}

// write_file is in file_write.cpp.

std::string environment_text(const char* name) {
#ifdef _WIN32
  std::wstring wide(name, name + std::strlen(name));
  const wchar_t* v = _wgetenv(wide.c_str());
  return v ? utf8_of(fs::path(v)) : "";
#else
  const char* v = std::getenv(name);
  return v ? v : "";
#endif
}

ProgramArguments::ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 0; i < n; ++i) text_.push_back(utf8_of(std::filesystem::path(wide[i])));
  LocalFree(wide);
#else
  text_.assign(argv, argv + argc);
#endif
  // Pointers are taken only once text_ is complete: a push_back that regrows the vector moves the
  // strings, and short ones keep their characters inside the object. The null after them matches
  // argv[argc].
  for (std::string& a : text_) pointers_.push_back(a.data());
  pointers_.push_back(nullptr);
}

}  // namespace modfile
