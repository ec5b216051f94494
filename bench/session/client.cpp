#include "session/client.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <windows.h>

#include "host/fault_words.h"
#include "host/host.h"
#include "scenario/numbers.h"
#include "host/wide_path.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Inheritable handles go to every child started meanwhile; children start
// one at a time so that each gets its own pipes and no other's.
std::mutex start_lock;

// Children end with this process, even one that hangs in the module
// when the bench is interrupted.
HANDLE children_job() {
  static HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (j && !SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(j);
      j = nullptr;
    }
    return j;
  }();
  return job;
}

// What the reader thread collects from the reply pipe.
struct Inbox {
  std::mutex lock;
  std::string bytes;
  bool closed = false;
  HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~Inbox() { CloseHandle(arrived); }
};

}  // namespace

std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') ++i, ++backslashes;
    if (i == arg.size()) {
      q.append(backslashes * 2, L'\\');  // they precede the closing quote
      break;
    }
    if (arg[i] == L'"') {
      q.append(backslashes * 2 + 1, L'\\');
      q.push_back(L'"');
    } else {
      q.append(backslashes, L'\\');
      q.push_back(arg[i]);
    }
  }
  return q + L"\"";
}

struct RemoteSession::Child {
  HANDLE process = nullptr;
  HANDLE requests = nullptr;  // our end: we write
  HANDLE replies = nullptr;   // our end: the reader thread reads
  HANDLE mapping = nullptr;
  host::Progress* progress = nullptr;
  HANDLE frames = nullptr;       // the frame area
  HANDLE frames_free = nullptr;  // set when the child may write the area again
  const uint8_t* frame_area = nullptr;
  std::string token;
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
  std::thread reader;
  bool gone = false;

  bool reader_ended(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(inbox->lock);
        if (inbox->closed) return true;
      }
      const ULONGLONG now = GetTickCount64();
      if (now >= until) return false;
      WaitForSingleObject(inbox->arrived, DWORD(until - now));
    }
  }

  ~Child() {
    // The bench must not exit with the reader still inside ReadFile: wine
    // can take so long to tear such a thread down that the exit is killed.
    // The reader ends once the child's end of the pipe is gone, which a
    // process the module started may hold open: then it is left to wait.
    if (process) WaitForSingleObject(process, 2000);
    if (reader.joinable()) {
      if (reader_ended(1000)) reader.join();
      else reader.detach();
    }
    if (process) CloseHandle(process);
    if (requests) CloseHandle(requests);
    if (progress) UnmapViewOfFile(progress);
    if (mapping) CloseHandle(mapping);
    if (frame_area) UnmapViewOfFile(frame_area);
    if (frames) CloseHandle(frames);
    if (frames_free) CloseHandle(frames_free);
  }
};

RemoteSession::RemoteSession(std::string module, int timeout_seconds, std::string program)
    : module_(std::move(module)), timeout_seconds_(timeout_seconds), program_(std::move(program)) {}

RemoteSession::~RemoteSession() { stop(); }

bool RemoteSession::running() const { return child_ && !child_->gone; }

bool RemoteSession::start(std::string& error) {
  stop();
  auto c = std::make_unique<Child>();
  HANDLE child_in = nullptr, child_out = nullptr;
  if (!CreatePipe(&child_in, &c->requests, nullptr, 1 << 16) || !CreatePipe(&c->replies, &child_out, nullptr, 1 << 16)) {
    error = "cannot make the pipes to the module's process";
    return false;
  }
  c->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(host::Progress), nullptr);
  c->progress = c->mapping ? static_cast<host::Progress*>(MapViewOfFile(c->mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  if (!c->progress) {
    error = "cannot share memory with the module's process";
    return false;
  }
  std::memset(c->progress, 0, sizeof(host::Progress));
  // Without the frame area frames take the pipe: slower, but they arrive.
  c->frames = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(FRAME_AREA_BYTES), nullptr);
  c->frames_free = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  if (c->frames) c->frame_area = static_cast<const uint8_t*>(MapViewOfFile(c->frames, FILE_MAP_READ, 0, 0, 0));
  const bool share_frames = c->frame_area && c->frames_free;
  c->token = new_session_token();

  std::wstring self = host::widen(program_);
  if (self.empty()) {
    std::vector<wchar_t> name(32768);
    self.assign(name.data(), GetModuleFileNameW(nullptr, name.data(), DWORD(name.size())));
  }
  auto number = [](HANDLE h) { return std::to_wstring(reinterpret_cast<uintptr_t>(h)); };
  std::wstring command = quote_argument(self) + L" __session --in " + number(child_in) +
                         L" --out " + number(child_out) + L" --progress " + number(c->mapping) +
                         (share_frames ? L" --frames " + number(c->frames) + L" --frames-free " + number(c->frames_free)
                                       : L"") +
                         L" --token " + host::widen(c->token) + L" " + quote_argument(host::widen(module_));
  PROCESS_INFORMATION pi{};
  BOOL started;
  {
    std::lock_guard<std::mutex> hold(start_lock);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // The module's own output goes nowhere: it cannot reach the bench's.
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             OPEN_EXISTING, 0, nullptr);
    for (HANDLE h : {child_in, child_out, c->mapping}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    if (share_frames)
      for (HANDLE h : {c->frames, c->frames_free}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    started = CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                             nullptr, nullptr, &si, &pi);
    if (started) {
      if (HANDLE job = children_job()) AssignProcessToJobObject(job, pi.hProcess);
      ResumeThread(pi.hThread);
    }
    for (HANDLE h : {c->mapping, c->frames, c->frames_free})
      if (h) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  }
  CloseHandle(child_in);
  CloseHandle(child_out);
  if (!started) {
    CloseHandle(c->replies);
    error = "cannot start the bench's child process: " + host::windows_message(GetLastError(), host::narrow(self));
    return false;
  }
  CloseHandle(pi.hThread);
  c->process = pi.hProcess;
  HANDLE replies = c->replies;
  std::shared_ptr<Inbox> inbox = c->inbox;
  c->reader = std::thread([replies, inbox] {
    static thread_local char chunk[1 << 16];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(replies, chunk, sizeof chunk, &got, nullptr) || got == 0) break;
      std::lock_guard<std::mutex> hold(inbox->lock);
      inbox->bytes.append(chunk, got);
      SetEvent(inbox->arrived);
    }
    CloseHandle(replies);
    std::lock_guard<std::mutex> hold(inbox->lock);
    inbox->closed = true;
    SetEvent(inbox->arrived);
  });
  child_ = std::move(c);
  Reply ready = request("");
  if (!ready.finished) {
    error = "the bench's child process did not start: " + ready.cause;
    return false;
  }
  return true;
}

void RemoteSession::stop() {
  if (!child_) return;
  // Its answers are in: nothing the child still does can matter, and
  // waiting for it to wind down would only cost time.
  if (!child_->gone) TerminateProcess(child_->process, 0);
  CloseHandle(child_->requests);
  child_->requests = nullptr;
  child_.reset();
}

Reply RemoteSession::request(const std::string& line, const std::vector<std::string>& more,
                             const std::function<void(Record&)>& on_frame, const std::string& doing,
                             const std::function<void(const std::string&)>& on_progress) {
  const std::string during = "during " + (doing.empty() ? "'" + line + "'" : doing);
  Reply r;
  if (!running()) {
    r.cause = "the module's process is not running";
    return r;
  }
  Child& c = *child_;
  std::memset(c.progress->where, 0, sizeof c.progress->where);
  c.progress->call_routine = 0;
  if (!line.empty()) {
    std::string text = line + "\n";
    for (const std::string& m : more) text += m + "\n";
    DWORD done = 0;
    for (size_t at = 0; at < text.size(); at += done)
      if (!WriteFile(c.requests, text.data() + at, DWORD(text.size() - at), &done, nullptr)) break;
  }
  std::string pending;  // bytes taken from the inbox, not yet parsed
  Record* last_event = nullptr;
  bool want_data = false;
  uint32_t beat = c.progress->beat;
  std::string shown_step = c.progress->step;
  auto quiet_since = Clock::now();
  std::string prefix = "GBR " + c.token + " ";
  auto broken = [&](const std::string& why) {
    TerminateProcess(c.process, 1);
    c.gone = true;
    r.cause = why;
  };
  for (;;) {
    // Parse every whole record we have.
    for (;;) {
      size_t eol = pending.find('\n');
      if (eol == std::string::npos) {
        if (pending.size() > 256) return broken("the child's reply channel carried bytes that are no record"), r;
        break;
      }
      std::string head = pending.substr(0, eol);
      if (head.compare(0, prefix.size(), prefix) != 0)
        return broken("the child's reply channel carried a record without this run's token"), r;
      std::string kind = head.substr(prefix.size(), head.find(' ', prefix.size()) - prefix.size());
      long long length = std::atoll(head.c_str() + prefix.size() + kind.size() + 1);
      if (length < 0 || length > (1ll << 30)) return broken("the child's reply channel carried a bad record length"), r;
      if (pending.size() < eol + 1 + size_t(length)) break;
      std::string body = pending.substr(eol + 1, size_t(length));
      pending.erase(0, eol + 1 + size_t(length));
      if (kind == "end") {
        r.finished = r.body.is_object();
        if (!r.finished) return broken("the child ended a reply it had not sent"), r;
        return r;
      }
      if ((kind == "data" || kind == "shared") && want_data) {
        if (kind == "data") {
          last_event->data.assign(body.begin(), body.end());
        } else {
          long long n = -1;
          if (!c.frame_area || !parse_int(body, n) || n < 0 || size_t(n) > FRAME_AREA_BYTES)
            return broken("the child's reply channel named frame bytes outside the frame area"), r;
          last_event->data.assign(c.frame_area, c.frame_area + n);
          SetEvent(c.frames_free);
        }
        want_data = false;
        if (on_frame) {
          on_frame(*last_event);
          r.frames.pop_back();
        }
        continue;
      }
      json j = json::parse(body, nullptr, false);
      if (j.is_discarded()) return broken("the child sent a reply that is not JSON"), r;
      if (kind == "event") {
        r.frames.push_back({j, {}});
        last_event = &r.frames.back();
        want_data = j.contains("width");
      } else if (kind == "reply") {
        r.body = j;
      } else {
        return broken("the child's reply channel carried a record of kind '" + kind + "'"), r;
      }
    }
    // Wait for more, watching for the end of the child and for a hang.
    WaitForSingleObject(c.inbox->arrived, 20);
    bool closed;
    size_t had = pending.size();
    {
      std::lock_guard<std::mutex> hold(c.inbox->lock);
      pending += c.inbox->bytes;
      c.inbox->bytes.clear();
      closed = c.inbox->closed;
    }
    // Only new bytes count as life: a child that died halfway through a
    // record leaves a head line whose body never comes.
    if (pending.size() != had) {
      quiet_since = Clock::now();
      continue;
    }
    bool exited = WaitForSingleObject(c.process, 0) == WAIT_OBJECT_0;
    if (closed || exited) {
      if (exited && !closed) {
        // Its last bytes may still be on their way.
        WaitForSingleObject(c.inbox->arrived, 200);
        std::lock_guard<std::mutex> hold(c.inbox->lock);
        size_t before = pending.size();
        pending += c.inbox->bytes;
        c.inbox->bytes.clear();
        if (pending.size() != before) continue;
      }
      bool ended = WaitForSingleObject(c.process, 2000) == WAIT_OBJECT_0;
      std::string where = host::where_text(*c.progress), step = c.progress->step, cause = c.progress->cause;
      DWORD code = 0;
      GetExitCodeProcess(c.process, &code);
      // A child whose channel closed while it runs on has lost it to the
      // module (handles closed or overwritten); it is ended here, so
      // nothing of it outlives the request.
      TerminateProcess(c.process, 1);
      c.gone = true;
      r.at_load = where.find("at load") != std::string::npos;
      r.where = where;
      if (!cause.empty())
        r.cause = cause;
      else if (!ended || code == STILL_ACTIVE || code == CHANNEL_BROKEN_EXIT)
        r.cause = "the module closed or broke the bench's channel " + (where.empty() ? during : where);
      else if (code >= 0xc0000000u || code == 0x80000003u)
        r.cause = "crashed: " + host::exception_name(code) + ", " + (where.empty() ? during : where);
      else
        r.cause = "the module ended the process (" + host::exit_code_words(code) + ") " +
                  (where.empty() ? during : where);
      if (!step.empty()) r.cause += " (at " + step + ")";
      return r;
    }
    if (c.progress->beat != beat) {
      beat = c.progress->beat;
      quiet_since = Clock::now();
      if (on_progress) {
        std::string step(c.progress->step, strnlen(c.progress->step, sizeof c.progress->step));
        if (step != shown_step) on_progress(shown_step = step);
      }
    } else if (Clock::now() - quiet_since > std::chrono::seconds(timeout_seconds_)) {
      std::string where = host::where_text(*c.progress), step = c.progress->step;
      TerminateProcess(c.process, 1);
      WaitForSingleObject(c.process, 2000);
      c.gone = true;
      r.hung = true;
      r.at_load = where.find("at load") != std::string::npos;
      r.where = where;
      r.cause = "hung for " + std::to_string(timeout_seconds_) + " s " +
                (where.empty() ? during : where) + (step.empty() ? "" : " (at " + step + ")");
      return r;
    }
  }
}

}  // namespace bench
