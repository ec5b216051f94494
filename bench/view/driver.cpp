// The parent's side of the page's host process: a child per module, two
// inherited pipes, and a per-run token on every reply, so that nothing the
// module writes elsewhere passes for an answer.
#define _CRT_RAND_S
#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

namespace bench::view {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string new_token() {
  std::string t;
  for (int i = 0; i < 2; ++i) {
    unsigned v = 0;
    rand_s(&v);
    char s[16];
    std::snprintf(s, sizeof s, "%08x", v);
    t += s;
  }
  return t;
}

std::string exit_words(DWORD code) {
  char s[64];
  if (code >= 0xc0000000) std::snprintf(s, sizeof s, "exception code 0x%08lx", code);
  else std::snprintf(s, sizeof s, "exit code %lu", code);
  return s;
}

}  // namespace

struct Driver::Impl {
  HANDLE process = nullptr;
  HANDLE requests = nullptr;  // we write
  HANDLE replies = nullptr;   // we read, on the reader thread
  std::string token;
  std::string stopped = "the module is not loaded";
  std::chrono::seconds timeout{5};
  std::vector<uint8_t> last_frame;  // the child sends a frame only when it changed
  int last_width = 0, last_height = 0;

  // What the reader thread has read and not yet been taken. A blocking read
  // on a thread of its own wakes the moment bytes come, where polling the
  // pipe would sleep between looks.
  std::mutex mutex;
  std::condition_variable arrived;
  std::string buffer;
  bool closed = false;
  std::thread reader;

  bool alive() const { return process != nullptr; }

  void start_reader() {
    buffer.clear();
    closed = false;
    reader = std::thread([this, pipe = replies] {
      std::vector<char> chunk(1 << 16);
      for (;;) {
        DWORD got = 0;
        bool ok = ReadFile(pipe, chunk.data(), DWORD(chunk.size()), &got, nullptr) && got;
        std::lock_guard<std::mutex> lock(mutex);
        if (!ok) {
          closed = true;
          arrived.notify_all();
          return;
        }
        buffer.append(chunk.data(), got);
        arrived.notify_all();
      }
    });
  }

  void end(const std::string& why) {
    if (process) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 2000);
    }
    if (reader.joinable()) reader.join();  // the pipe closes with the child
    if (process) CloseHandle(process);
    for (HANDLE* h : {&requests, &replies})
      if (*h) CloseHandle(*h), *h = nullptr;
    process = nullptr;
    stopped = why;
    last_frame.clear();
  }

  // Why the child went away during `what`, once its pipe has closed.
  std::string gone(const std::string& what) {
    DWORD code = STILL_ACTIVE;
    WaitForSingleObject(process, 2000);
    GetExitCodeProcess(process, &code);
    return "the module ended its host process (" + exit_words(code) + ") during '" + what + "'";
  }

  // Takes n bytes, or up to the first newline when `line`, before the deadline.
  bool take(std::string& out, size_t n, bool line, Clock::time_point deadline, const std::string& what,
            std::string& why) {
    std::unique_lock<std::mutex> lock(mutex);
    auto ready = [&] {
      if (line) return buffer.find('\n') != std::string::npos || buffer.size() > 80;
      return buffer.size() >= n;
    };
    if (!arrived.wait_until(lock, deadline, [&] { return ready() || closed; })) {
      why = "the module hung: no answer for " + std::to_string(timeout.count()) + " s to '" + what + "'";
      return false;
    }
    if (!ready()) {
      lock.unlock();
      why = gone(what);
      return false;
    }
    if (line) n = std::min(buffer.find('\n'), buffer.size()) + 1;
    out.assign(buffer, 0, n);
    buffer.erase(0, n);
    return true;
  }

  // One request and its reply; on any failure the child is ended and the
  // reply says why.
  bool ask(const std::string& request, json& reply, std::string* binary) {
    if (!alive()) {
      reply = {{"ok", false}, {"error", stopped}};
      return false;
    }
    std::string line = request + "\n";
    DWORD wrote = 0;
    std::string what = request.substr(request.find(' ') + 1);
    if (request == "show") what = "frame";
    if (!WriteFile(requests, line.data(), DWORD(line.size()), &wrote, nullptr) || wrote != line.size()) {
      end(gone(what));
      reply = {{"ok", false}, {"error", stopped}};
      return false;
    }
    auto deadline = Clock::now() + timeout;
    std::string why, header, text, bytes;
    bool ok = take(header, 0, true, deadline, what, why);
    unsigned long long json_size = 0, binary_size = 0;
    char tag[40] = {};
    if (ok && (std::sscanf(header.c_str(), "%32s %llu %llu", tag, &json_size, &binary_size) != 3 || tag != token ||
               json_size > (64u << 20) || binary_size > (256u << 20))) {
      ok = false;
      why = "the module's host process answered out of turn during '" + what + "'";
    }
    if (ok) ok = take(text, json_size, false, deadline, what, why);
    if (ok) ok = take(bytes, binary_size, false, deadline, what, why);
    if (ok) {
      reply = json::parse(text, nullptr, false);
      if (reply.is_discarded()) {
        ok = false;
        why = "the module's host process sent a garbled answer to '" + what + "'";
      } else if (reply.contains("crash")) {
        ok = false;
        why = reply["crash"].get<std::string>();
      }
    }
    if (!ok) {
      end(why);
      reply = {{"ok", false}, {"error", stopped}};
      return false;
    }
    if (binary) *binary = std::move(bytes);
    return true;
  }
};

Driver::Driver() : impl_(std::make_unique<Impl>()) {}
Driver::~Driver() { close(); }

bool Driver::open(const std::string& path, std::string& error) {
  close();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE child_requests = nullptr, child_replies = nullptr;
  Impl& d = *impl_;
  if (!CreatePipe(&child_requests, &d.requests, &inherit, 1 << 16) ||
      !CreatePipe(&d.replies, &child_replies, &inherit, 1 << 20)) {
    error = "cannot make the pipes to a host process";
    d.end(error);
    return false;
  }
  SetHandleInformation(d.requests, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(d.replies, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  d.token = new_token();
  char handles[64];
  std::snprintf(handles, sizeof handles, "%llu %llu", (unsigned long long)(uintptr_t)child_requests,
                (unsigned long long)(uintptr_t)child_replies);
  std::string command = "\"" + std::string(self) + "\" __view-host " + handles + " " + d.token;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi = {};
  BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                &si, &pi);
  CloseHandle(child_requests);
  CloseHandle(child_replies);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    error = "cannot start a host process for '" + path + "'";
    d.end(error);
    return false;
  }
  CloseHandle(pi.hThread);
  d.process = pi.hProcess;
  d.start_reader();
  json reply;
  // A module that crashes or hangs in its install is open, and stopped.
  if (!d.ask("open " + path, reply, nullptr)) return true;
  if (!reply["ok"]) {
    error = reply["error"];
    d.end(error);
    return false;
  }
  d.stopped.clear();
  return true;
}

void Driver::close() {
  if (impl_->alive()) impl_->end("the module is not loaded");
}

void Driver::set_timeout(std::chrono::seconds t) { impl_->timeout = t; }

bool Driver::alive() const { return impl_->alive(); }
std::string Driver::stopped() const { return impl_->stopped; }

json Driver::apply(const std::string& line) {
  json reply;
  impl_->ask("apply " + line, reply, nullptr);
  return reply;
}

bool Driver::show(Pixels& frame, json& state, json& events) {
  json reply;
  std::string bytes;
  if (!impl_->ask("show", reply, &bytes)) return false;
  state = std::move(reply["state"]);
  events = std::move(reply["events"]);
  Impl& d = *impl_;
  if (!reply.value("drawn", false)) return false;
  if (!reply.value("same", false)) {
    d.last_width = reply.value("width", 0);
    d.last_height = reply.value("height", 0);
    d.last_frame.assign(bytes.begin(), bytes.end());
  }
  if (d.last_frame.size() != size_t(d.last_width) * d.last_height * 4) return false;
  frame.width = d.last_width;
  frame.height = d.last_height;
  frame.rgba = d.last_frame;
  return true;
}

}  // namespace bench::view
