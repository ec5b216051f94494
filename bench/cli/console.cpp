#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/wide_path.h"

namespace bench {

std::vector<std::string> utf8_arguments() { return host::utf8_arguments(); }

void set_line_ends() {
  const char* v = std::getenv("GAUGEBENCH_NEWLINE");
  if (!v || std::strcmp(v, "lf") != 0) return;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool on_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void no_crash_dialogs() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX); }

}  // namespace bench
