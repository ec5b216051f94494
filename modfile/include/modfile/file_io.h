// Files by UTF-8 path, on Linux and on Windows alike, so that a module,
// scenario or picture at any path can be read and written; and the
// program's own arguments and environment in UTF-8, so that any path can
// be named.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace modfile {

// A UTF-8 path as the system names it, and back.
std::filesystem::path utf8_path(const std::string& utf8);
std::string utf8_of(const std::filesystem::path& path);

// fopen for a UTF-8 path.
FILE* open_file(const std::string& path, const char* mode);

// The whole file; refuses directories, devices and anything over
// MAX_FILE_BYTES in one sentence that names the file.
constexpr int64_t MAX_FILE_BYTES = 64ll << 20;
bool read_file(const std::string& path, std::vector<uint8_t>& bytes, std::string& reason);
// Whether read_file would take the file, without reading it.
bool readable_file(const std::string& path, std::string& reason);

// The bytes to a file, made or replaced, never through a link: written to
// a fresh file beside it (O_EXCL, O_NOFOLLOW) and renamed into place. A
// link, folder, device or pipe in its place is refused in words; a regular
// file there is replaced and its permissions kept. False with the reason.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool write_file(const std::string& path, const std::string& text, std::string& error);

// An environment variable's value in UTF-8, empty when it is unset: on
// Windows read wide, so that a path in it may hold any letter.
std::string environment_text(const char* name);

// The program's arguments in UTF-8, program name first, as an argc and
// argv that live as long as this: on Windows read from the wide command
// line, whatever the code page.
class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);
  int argc() const { return int(text_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<char*> pointers_;
};

}  // namespace modfile
