// Windows implementation of ChildProcess: CreateProcessW, anonymous pipes, a reader thread, one job per child.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // handle lists and CancelSynchronousIo
#endif
#include "session/process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "host/fault_words.h"

namespace bench {

namespace {

constexpr DWORD kKilledCode = 128 + 9;    // kill()'s exit code, as a POSIX shell shows SIGKILL
constexpr size_t kMaxBuffered = 1 << 20;  // read-ahead limit: past it the child blocks, as on a full pipe

void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

bool widen(const std::string& s, std::wstring& out) {
  out.clear();
  if (s.empty()) return true;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out.data(), n);
  return true;
}

// Quotes one argument so that the C runtime's parser reads it back unchanged: backslashes
// count only before a quote, so those are doubled there and at the closing quote.

bool same_name(const std::wstring& a, size_t a_len, const std::wstring& b, size_t b_len) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a_len), b.data(), static_cast<int>(b_len), TRUE) == CSTR_EQUAL;
}

// Length of the name in "NAME=VALUE"; names like "=C:" (per-drive directories) start with '='.
size_t name_length(const std::wstring& entry) {
  size_t eq = entry.find(L'=', 1);
  return eq == std::wstring::npos ? entry.size() : eq;
}

// Our environment with `extra` added or replacing (names ignore case), as a sorted UTF-16 block.
bool build_env_block(const std::vector<std::string>& extra, std::wstring& block, std::string& error) {
  std::vector<std::wstring> vars;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) vars.emplace_back(p);
    FreeEnvironmentStringsW(env);
  }
  for (const std::string& entry : extra) {
    std::wstring w;
    size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0 || !widen(entry, w)) {
      error = "bad environment entry '" + entry + "' (want NAME=VALUE in UTF-8)";
      return false;
    }
    size_t len = name_length(w);
    auto have = std::find_if(vars.begin(), vars.end(),
                             [&](const std::wstring& v) { return same_name(v, name_length(v), w, len); });
    if (have != vars.end()) *have = w;
    else vars.push_back(w);
  }
  std::sort(vars.begin(), vars.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(name_length(a)), b.data(),
                                static_cast<int>(name_length(b)), TRUE) == CSTR_LESS_THAN;
  });
  block.clear();
  for (const std::wstring& v : vars) block.append(v).push_back(L'\0');
  if (vars.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return true;
}

}  // namespace

std::wstring quote_argument(const std::wstring& arg) {
  std::wstring line;
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
  return line;
}

struct ChildProcess::Impl {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  HANDLE to_child = nullptr;    // its stdin
  HANDLE from_child = nullptr;  // its stdout, read only by `reader`
  HANDLE reader = nullptr;
  DWORD pid = 0;
  bool ended = false;
  bool killing = false;
  Exit exit;

  // Filled by the reader thread; `changed` wakes both sides.
  std::mutex lock;
  std::condition_variable changed;
  std::string buffered;
  bool eof = false;
  bool stopping = false;

  static DWORD WINAPI read_loop(void* self) {
    Impl& s = *static_cast<Impl*>(self);
    char chunk[16384];
    for (;;) {
      {
        std::unique_lock<std::mutex> lk(s.lock);
        s.changed.wait(lk, [&] { return s.buffered.size() < kMaxBuffered || s.stopping; });
        if (s.stopping) break;
      }
      DWORD got = 0;
      if (!ReadFile(s.from_child, chunk, sizeof chunk, &got, nullptr)) break;  // broken pipe: all writers gone
      if (got == 0) continue;  // a zero-length write, not the end
      std::lock_guard<std::mutex> lk(s.lock);
      s.buffered.append(chunk, got);
      s.changed.notify_all();
    }
    std::lock_guard<std::mutex> lk(s.lock);
    s.eof = true;
    s.changed.notify_all();
    return 0;
  }

  void record_exit() {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    exit = Exit{};
    exit.code = code;
    if (killing && code == kKilledCode) {
      exit.signalled = true;
      exit.signal = 9;
    }
    ended = true;
  }

  // The reader may sit in ReadFile if something outside the job holds the pipe: cancel until it leaves.
  void stop_reader() {
    if (!reader) return;
    {
      std::lock_guard<std::mutex> lk(lock);
      stopping = true;
      changed.notify_all();
    }
    while (WaitForSingleObject(reader, 50) == WAIT_TIMEOUT) CancelSynchronousIo(reader);
    close_handle(reader);
  }
};

namespace {

// A 32-bit child needs no more; past it, its allocations fail.
constexpr SIZE_T kContainedMemory = SIZE_T(1536) << 20;

// Wine starts its own system processes from the first program that needs
// them, in that program's job.
bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// This process's token with every privilege but change-notify dropped, at
// low integrity: what it starts cannot write up to the user's files or open
// this process. Null with the error in GetLastError().
HANDLE low_integrity_token() {
  HANDLE own = nullptr, restricted = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT | TOKEN_ASSIGN_PRIMARY, &own))
    return nullptr;
  BOOL made = CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 0, nullptr, 0, nullptr, 0, nullptr, &restricted);
  DWORD e = GetLastError();
  CloseHandle(own);
  if (!made) return SetLastError(e), nullptr;
  SID_IDENTIFIER_AUTHORITY label = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID low = nullptr;
  bool labelled = false;
  if (AllocateAndInitializeSid(&label, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low)) {
    TOKEN_MANDATORY_LABEL tml{};
    tml.Label.Attributes = SE_GROUP_INTEGRITY;
    tml.Label.Sid = low;
    labelled = SetTokenInformation(restricted, TokenIntegrityLevel, &tml, DWORD(sizeof tml + GetLengthSid(low)));
    e = GetLastError();
    FreeSid(low);
  }
  if (!labelled) return CloseHandle(restricted), SetLastError(e), nullptr;
  return restricted;
}

}  // namespace

ChildProcess::~ChildProcess() {
  kill();
  delete impl_;
}

bool ChildProcess::spawn(const std::vector<std::string>& argv, std::string& error,
                         const std::vector<std::string>& extra_env) {
  if (!make_room(argv, error)) return false;
  delete impl_;
  impl_ = nullptr;

  const std::string what = "cannot start '" + argv[0] + "': ";
  std::wstring program, command_line, arg;
  if (!widen(argv[0], program)) {
    error = what + "the path is not valid UTF-8";
    return false;
  }
  if (program.find(L'"') != std::wstring::npos) {
    error = what + "the path contains a quote";
    return false;
  }
  // The runtime reads argv[0] up to the next quote, without backslash rules.
  command_line = L"\"" + program + L"\"";
  for (size_t i = 1; i < argv.size(); ++i) {
    if (!widen(argv[i], arg)) {
      error = what + "argument " + std::to_string(i) + " is not valid UTF-8";
      return false;
    }
    command_line += L' ';
    command_line += quote_argument(arg);
  }
  std::wstring env_block;
  if (!extra_env.empty() && !build_env_block(extra_env, env_block, error)) return false;

  // Our ends stay private; the child's ends are made inheritable and listed as the only ones it gets.
  HANDLE in_read = nullptr, in_write = nullptr, out_read = nullptr, out_write = nullptr, null_out = nullptr;
  HANDLE job = nullptr;
  auto fail = [&](const std::string& why) {
    for (HANDLE h : {in_read, in_write, out_read, out_write, null_out, job})
      if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    error = what + why;
    return false;
  };
  if (!CreatePipe(&in_read, &in_write, nullptr, 0) || !CreatePipe(&out_read, &out_write, nullptr, 0))
    return fail(host::windows_message(GetLastError(), ""));
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  null_out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                         nullptr);
  if (null_out == INVALID_HANDLE_VALUE) return fail("cannot open NUL: " + host::windows_message(GetLastError(), ""));
  if (!SetHandleInformation(in_read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
      !SetHandleInformation(out_write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return fail(host::windows_message(GetLastError(), ""));

  // Everything the child starts stays in this job and dies when it is closed, even if we crash.
  job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (contained) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = kContainedMemory;
    if (!under_wine()) {
      limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
      limits.BasicLimitInformation.ActiveProcessLimit = 1;
    }
  }
  if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
    return fail("cannot make a job object: " + host::windows_message(GetLastError(), ""));
  if (contained) {
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{};
    ui.UIRestrictionsClass = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS |
                             JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS |
                             JOB_OBJECT_UILIMIT_HANDLES | JOB_OBJECT_UILIMIT_READCLIPBOARD |
                             JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;
    if (!SetInformationJobObject(job, JobObjectBasicUIRestrictions, &ui, sizeof ui))
      return fail("cannot restrict the job object: " + host::windows_message(GetLastError(), ""));
  }
  HANDLE token = nullptr;
  if (contained && !(token = low_integrity_token()))
    return fail("cannot make the restricted token it runs with: " + host::windows_message(GetLastError(), ""));

  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  std::vector<char> attr_storage(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage.data());
  HANDLE inherit[3] = {in_read, out_write, null_out};
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size))
    return fail(host::windows_message(GetLastError(), ""));
  if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit, sizeof inherit, nullptr,
                                 nullptr)) {
    DWORD e = GetLastError();
    DeleteProcThreadAttributeList(attrs);
    return fail(host::windows_message(e, ""));
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_read;
  startup.StartupInfo.hStdOutput = out_write;
  startup.StartupInfo.hStdError = null_out;
  startup.lpAttributeList = attrs;

  // Suspended until it is in the job, so nothing it starts can escape; no console window of its own.
  PROCESS_INFORMATION info{};
  const DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
  BOOL started = token ? CreateProcessAsUserW(token, program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                               env_block.empty() ? nullptr : env_block.data(), nullptr,
                                               &startup.StartupInfo, &info)
                        : CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                         env_block.empty() ? nullptr : env_block.data(), nullptr,
                                         &startup.StartupInfo, &info);
  DWORD start_error = GetLastError();
  if (token) CloseHandle(token);
  DeleteProcThreadAttributeList(attrs);
  if (!started) return fail(host::windows_message(start_error, ""));
  if (!AssignProcessToJobObject(job, info.hProcess)) {
    DWORD e = GetLastError();
    TerminateProcess(info.hProcess, kKilledCode);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return fail("cannot put it in a job object: " + host::windows_message(e, ""));
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  // Our copies of its ends must go, or we would never see end of stream.
  close_handle(in_read);
  close_handle(out_write);
  close_handle(null_out);

  impl_ = new Impl;
  impl_->process = info.hProcess;
  impl_->pid = info.dwProcessId;
  impl_->job = job;
  impl_->to_child = in_write;
  impl_->from_child = out_read;
  impl_->reader = CreateThread(nullptr, 0, &Impl::read_loop, impl_, 0, nullptr);
  if (!impl_->reader) {
    DWORD e = GetLastError();
    kill();
    delete impl_;
    impl_ = nullptr;
    error = what + "cannot start a reader thread: " + host::windows_message(e, "");
    return false;
  }
  return true;
}

bool ChildProcess::running() const { return impl_ && !impl_->ended; }

long ChildProcess::write_some(const void* bytes, size_t length, int timeout_ms) {
  if (!impl_ || !impl_->to_child) return -1;
  if (length == 0) return 0;
  // Our end never blocks: a child that stops reading must not hold us
  // past a clock. A full pipe then takes what fits, maybe nothing.
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  SetNamedPipeHandleState(impl_->to_child, &mode, nullptr, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1u << 16));
    DWORD put = 0;
    if (!WriteFile(impl_->to_child, bytes, chunk, &put, nullptr)) return -1;
    if (put > 0) return static_cast<long>(put);
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return 0;
    Sleep(1);
  }
}

void ChildProcess::close_input() {
  if (impl_) close_handle(impl_->to_child);
}

long ChildProcess::read_some(void* buffer, size_t capacity, int timeout_ms) {
  if (!impl_ || !impl_->reader) return -1;
  if (capacity == 0) return 0;
  Impl& s = *impl_;
  std::unique_lock<std::mutex> lk(s.lock);
  auto ready = [&] { return !s.buffered.empty() || s.eof; };
  if (timeout_ms < 0) s.changed.wait(lk, ready);
  else s.changed.wait_for(lk, std::chrono::milliseconds(timeout_ms), ready);
  if (s.buffered.empty()) return s.eof ? -1 : 0;
  size_t n = std::min({capacity, s.buffered.size(), static_cast<size_t>(LONG_MAX)});
  s.buffered.copy(static_cast<char*>(buffer), n);
  s.buffered.erase(0, n);
  s.changed.notify_all();  // room for the reader again
  return static_cast<long>(n);
}

bool ChildProcess::wait(int timeout_ms) {
  if (!impl_) return false;
  if (impl_->ended) return true;
  DWORD r = WaitForSingleObject(impl_->process, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
  if (r != WAIT_OBJECT_0) return false;
  impl_->record_exit();
  return true;
}

ChildProcess::Exit ChildProcess::exit() const { return impl_ ? impl_->exit : Exit{}; }

void ChildProcess::kill() {
  if (!impl_) return;
  Impl& s = *impl_;
  close_handle(s.to_child);
  if (s.process) {
    if (!s.ended && WaitForSingleObject(s.process, 0) == WAIT_OBJECT_0) s.record_exit();
    s.killing = !s.ended;
    TerminateJobObject(s.job, kKilledCode);  // also what it started, even when it has ended itself
    TerminateProcess(s.process, kKilledCode);  // in case it left the job
    WaitForSingleObject(s.process, INFINITE);
    if (!s.ended) s.record_exit();
  }
  s.stop_reader();
  close_handle(s.from_child);
  close_handle(s.process);
  close_handle(s.job);
}

long long ChildProcess::pid() const { return impl_ ? static_cast<long long>(impl_->pid) : -1; }

}  // namespace bench
