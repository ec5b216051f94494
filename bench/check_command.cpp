// gaugebench check: runs every check on every module, each in a child
// process of its own, and reports them by name.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "commands.h"
#include "session.h"

namespace bench {
namespace {

// The parent side reads the options, then starts this same executable once for each module and
// chosen check, passing __check, the module, the check name, seed and steps on the command line.
// The child's stdout and stderr come back through one pipe, and run_child turns that text and the
// exit code into an Outcome, ending a child that overruns its time. check_child is the child's
// side: it sets up crash handling, reads the same arguments and runs the check. Command line, step
// lines and exit codes are the whole agreement between the two sides, so a change to one side
// needs the other.
const char* CHECK_HELP =
    "usage: gaugebench check MODULE... [--only-failed] [--seed N] [--steps N] [--check NAME]...\n"
    "                        [--timeout S]\n"
    "\n"
    "Validates each module the way a host meets it, one named check at a time,\n"
    "each in a child process, so a module that crashes or hangs fails that\n"
    "check and the run goes on. Exits 0 only when every check passes.\n"
    "\n"
    "  --only-failed  show only the checks that fail\n"
    "  --seed N       seed of the random lifecycle (default 1); a failure names\n"
    "                 its seed and step, and the same seed replays it\n"
    "  --steps N      steps of the random lifecycle (default 500)\n"
    "  --check NAME   run only the named checks\n"
    "  --timeout S    a check still running after S seconds has hung (default 60)\n"
    "\n"
    "Checks:\n";

struct Outcome {
  // Starts as false, so the early returns of run_child count as failed checks without setting it.
  bool passed = false;
  std::vector<std::string> lines;
};

std::string quote(const std::string& arg) {
  std::string q = "\"";
  for (char c : arg) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}

// Exit codes from 0xC0000000 up are the error range of Windows status codes, which exit_on_crash
// passes on: 0xC0000005 reads "crashed (exception 0xc0000005)", while 3 reads "ended with exit
// code 3".
std::string exit_reason(DWORD code) {
  char s[96];
  if (code >= 0xC0000000u)
    std::snprintf(s, sizeof s, "crashed (exception 0x%08lx)", static_cast<unsigned long>(code));
  else
    std::snprintf(s, sizeof s, "ended with exit code %lu", static_cast<unsigned long>(code));
  return s;
}

// Runs one check in a child and waits for its end. The timeout is not put on the command line,
// because the clock is kept here, where a hung child cannot stop it.
Outcome run_child(const std::string& module, const Check& check, const CheckOptions& o) {
  Outcome result;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = quote(self) + " __check " + quote(module) + " " + check.name + " --seed " +
                        std::to_string(o.seed) + " --steps " + std::to_string(o.steps);
  // TRUE makes both pipe ends inheritable, which the child needs for its stdout and stderr.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) {
    result.lines.push_back("cannot make a pipe to the check's process");
    return result;
  }
  // Only the write end is for the child, so the read end is taken out of inheritance again.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a non-const command line, so the text is copied into a writable buffer
  // with its own NUL.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(read_end);
    CloseHandle(write_end);
    result.lines.push_back("cannot start the check's process");
    return result;
  }
  // The parent's copy of the write end must go: while it is open the pipe never counts as closed,
  // and the peek below would not fail once the child is gone.
  CloseHandle(write_end);
  std::string text;
  char buffer[4096];
  DWORD got;
  DWORD started = GetTickCount();
  bool hung = false;
  for (;;) {
    DWORD available = 0;
    // Peeking never blocks, whereas ReadFile on an empty pipe would, and the timeout test could
    // then not run.
    if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr)) break;  // closed: child gone
    if (available) {
      if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      text.append(buffer, got);
      // Progress lines can be many; keep only the last of them.
      size_t cut = text.size() > (1 << 20) ? text.size() - (1 << 19) : 0;
      // The cut can fall inside a line, so the erase runs on through the next newline and the kept
      // text starts at a whole line. Text just over 1 MiB shrinks to about its last 512 KiB.
      if (cut) text.erase(0, text.find('\n', cut) + 1);
      continue;
    }
    // The 10 ms wait also paces the loop while the pipe is empty.
    if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
      // The child may have written between the peek above and its end, so what is left in the pipe
      // is read before leaving.
      while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available &&
             ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
      break;
    }
    // The unsigned difference stays right when the tick count wraps. The limit of 86400 s gives
    // 86,400,000 ms, which fits a DWORD.
    if (GetTickCount() - started > DWORD(o.timeout_seconds) * 1000) {
      TerminateProcess(pi.hProcess, 1);
      hung = true;
      break;
    }
  }
  // TerminateProcess returns before the process is gone, and a pipe can close before its process
  // ends; without this wait the exit code could still read as "still active".
  WaitForSingleObject(pi.hProcess, INFINITE);
  // Should the exit code not be readable, 1 stands and the check fails.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(read_end);

  std::string last_step;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string l = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    // A line starting with "@ " names a step. Only the latest is kept, to say where a hang or a
    // crash came; the other non-empty lines go into the report.
    if (l.rfind("@ ", 0) == 0)
      last_step = l.substr(2);
    else if (!l.empty())
      result.lines.push_back(l);
  }
  if (hung) {
    result.lines.push_back("hung: no answer within " + std::to_string(o.timeout_seconds) + " s" +
                           (last_step.empty() ? "" : " after " + last_step));
  } else if (code > 1) {
    result.lines.push_back(exit_reason(code) + (last_step.empty() ? "" : " after " + last_step));
  }
  // A hung child fails even if it ended with 0 just before it was terminated.
  result.passed = !hung && code == 0;
  return result;
}

// Step lines may still sit in the stdout buffer, so they are flushed before the process ends; the
// exception code becomes the exit code that exit_reason reads.
LONG WINAPI exit_on_crash(EXCEPTION_POINTERS* e) {
  std::fflush(stdout);
  ExitProcess(e->ExceptionRecord->ExceptionCode);
}

}  // namespace

int check_child(int argc, char** argv) {
  // The parent reads a crash from the exit code; no dialog, no debugger.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(exit_on_crash);
  // 2 is above the codes run_child takes without comment, so the parent reports it as an exit
  // code.
  if (argc < 2) return 2;
  CheckOptions o;
  // Options come in pairs after the module and the check name.
  for (int i = 2; i + 1 < argc; i += 2) {
    long long n = 0;
    parse_int(argv[i + 1], n);
    if (!std::strcmp(argv[i], "--seed")) o.seed = uint64_t(n);
    if (!std::strcmp(argv[i], "--steps")) o.steps = int(n);
  }
  return run_check_here(argv[0], argv[1], o);
}

// Returns 0 when all checks run have passed, 1 when one failed and 2 for a bad command line,
// before any child starts.
int check_command(int argc, char** argv) {
  std::vector<std::string> modules, only;
  CheckOptions o;
  bool only_failed = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(CHECK_HELP, stdout);
      for (const Check& c : all_checks()) std::printf("  %-12s %s\n", c.name, c.what);
      return 0;
    }
    if (a == "--only-failed") {
      only_failed = true;
      continue;
    }
    if (a == "--seed" || a == "--steps" || a == "--check" || a == "--timeout") {
      long long n = 0;
      if (i + 1 >= argc) {
        std::fprintf(stderr, "gaugebench check: %s needs a value; see gaugebench check --help\n", a.c_str());
        return 2;
      }
      std::string v = argv[++i];
      if (a == "--check") {
        if (!find_check(v)) {
          std::fprintf(stderr, "gaugebench check: no check named '%s'; see gaugebench check --help\n", v.c_str());
          return 2;
        }
        only.push_back(v);
        continue;
      }
      // Negative numbers are refused for all three options; steps end at 10,000,000 and the
      // timeout must be 1 to 86400 s.
      if (!parse_int(v, n) || n < 0 || (a == "--steps" && n > 10000000) ||
          (a == "--timeout" && (n < 1 || n > 86400))) {
        std::fprintf(stderr, "gaugebench check: %s '%s' is not a number in range\n", a.c_str(), v.c_str());
        return 2;
      }
      if (a == "--seed") o.seed = uint64_t(n);
      else if (a == "--steps") o.steps = int(n);
      else o.timeout_seconds = int(n);
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "gaugebench check: unknown option '%s'; see gaugebench check --help\n", a.c_str());
      return 2;
    }
    modules.push_back(a);
  }
  if (modules.empty()) {
    std::fprintf(stderr, "gaugebench check: needs at least one MODULE; see gaugebench check --help\n");
    return 2;
  }
  bool progress = on_terminal();
  int total = 0, failed = 0;
  for (const std::string& module : modules) {
    std::printf("%s\n", module.c_str());
    for (const Check& c : all_checks()) {
      // Checks run in the order of the table, whatever the order of --check, and a name given
      // twice runs once.
      if (!only.empty() && std::find(only.begin(), only.end(), c.name) == only.end()) continue;
      if (progress) std::fprintf(stderr, "  ... %s\r", c.name);
      Outcome r = run_child(module, c, o);
      // Forty blanks wipe the progress text, and the carriage return lets the next line start over
      // it.
      if (progress) std::fprintf(stderr, "%*s\r", 40, "");
      ++total;
      failed += !r.passed;
      // Comes after the counting, so the totals include the passes that are not shown.
      if (r.passed && only_failed) continue;
      std::printf("  %s %s\n", r.passed ? "PASS" : "FAIL", c.name);
      for (const std::string& l : r.lines) std::printf("       %s\n", l.c_str());
      std::fflush(stdout);
    }
  }
  std::printf("%d checks, %d passed, %d failed\n", total, total - failed, failed);
  return failed ? 1 : 0;
}

}  // namespace bench
