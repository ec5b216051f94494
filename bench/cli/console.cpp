// How the bench meets its caller on Linux and on Windows.
#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/wide_path.h"
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace bench {

void set_line_ends() {
#ifdef _WIN32
  const char* v = std::getenv("GAUGEBENCH_NEWLINE");
  if (!v || std::strcmp(v, "lf") != 0) return;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool on_terminal() {
#ifdef _WIN32
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(2) != 0;
#endif
}

void no_crash_dialogs() {
#ifdef _WIN32
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
#endif
}

void open_in_browser(const std::string& url) {
#ifdef _WIN32
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
  // The desktop's own opener, in a session of its own so that the browser
  // outlives the bench; the middle process ends at once and is reaped.
  pid_t middle = fork();
  if (middle == 0) {
    setsid();
    if (fork() == 0) {
      execl("/usr/bin/xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (middle > 0) waitpid(middle, nullptr, 0);
#endif
}

}  // namespace bench
