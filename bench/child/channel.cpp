// The child's packets on its pipe, and its frames in the shared area.
#include "child/channel.h"

#include <cstring>

#include <windows.h>

namespace bench {
namespace {

wire::SharedHeader* exit_record = nullptr;

}  // namespace

// Where ExitProcess goes on once its code is said (see watch_exit_process).
extern "C" {
uint8_t* bench_exit_process_rest = nullptr;
}

extern "C" void __stdcall bench_exit_said(uint32_t code) {
  if (!exit_record || exit_record->exit_said) return;
  exit_record->exit_code = code;
  __atomic_store_n(&exit_record->exit_said, 1u, __ATOMIC_RELEASE);
}

// ExitProcess(code), as the hook enters it: the code is said, then the
// five bytes the jump replaced run and the routine goes on.
extern "C" __attribute__((naked)) void bench_exit_process_hook() {
  asm("pushl 4(%esp)\n\t"
      "call _bench_exit_said@4\n\t"
      "pushl %ebp\n\t"
      "movl %esp, %ebp\n\t"
      "pushl $0\n\t"
      "jmp *_bench_exit_process_rest");
}

void watch_exit_process() {
  auto* start = reinterpret_cast<uint8_t*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitProcess"));
  // Only the prologue the hook repeats: push ebp; mov ebp, esp; push 0.
  static const uint8_t prologue[5] = {0x55, 0x8b, 0xec, 0x6a, 0x00};
  DWORD was = 0;
  if (!start || std::memcmp(start, prologue, sizeof prologue) != 0 ||
      !VirtualProtect(start, 5, PAGE_EXECUTE_READWRITE, &was))
    return;
  bench_exit_process_rest = start + 5;
  int32_t offset = int32_t(reinterpret_cast<uintptr_t>(&bench_exit_process_hook) - reinterpret_cast<uintptr_t>(start + 5));
  start[0] = 0xe9;
  std::memcpy(start + 1, &offset, 4);
  VirtualProtect(start, 5, was, &was);
  FlushInstructionCache(GetCurrentProcess(), start, 5);
}

void set_exit_record(wire::SharedHeader* header) { exit_record = header; }

void end_process(uint32_t code) {
  if (exit_record) {
    exit_record->exit_code = code;
    __atomic_store_n(&exit_record->exit_said, 1u, __ATOMIC_RELEASE);
  }
  TerminateProcess(GetCurrentProcess(), code);
  for (;;) Sleep(INFINITE);
}

void ReplyWriter::packet(const char* kind, const void* bytes, size_t length) {
  std::string head = wire::PACKET_PREFIX + token_ + " " + kind + " " + std::to_string(length) + "\n";
  auto write_all = [&](const void* p, size_t n) {
    auto* c = static_cast<const char*>(p);
    while (n) {
      DWORD done = 0;
      if (!WriteFile(static_cast<HANDLE>(pipe_), c, DWORD(n), &done, nullptr) || done == 0) return false;
      c += done;
      n -= done;
    }
    return true;
  };
  if (!write_all(head.data(), head.size()) || !write_all(bytes, length)) end_process(wire::CHANNEL_BROKEN_EXIT);
}

void ReplyWriter::event(const json& body, const std::vector<uint8_t>* data) {
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  packet(wire::KIND_EVENT, text.data(), text.size());
  if (!data) return;
  if (area_ && data->size() <= wire::FRAME_AREA_BYTES) {
    // The parent takes each frame before it reads the next packet, so it
    // has taken the last one by now or soon will.
    while (__atomic_load_n(&header_->frames_taken, __ATOMIC_ACQUIRE) != header_->frames_written) Sleep(0);
    std::memcpy(area_, data->data(), data->size());
    __atomic_store_n(&header_->frames_written, header_->frames_written + 1, __ATOMIC_RELEASE);
    std::string count = std::to_string(data->size());
    packet(wire::KIND_SHARED, count.data(), count.size());
  } else {
    packet(wire::KIND_DATA, data->data(), data->size());
  }
}

void ReplyWriter::reply(const json& body) {
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  packet(wire::KIND_REPLY, text.data(), text.size());
  packet(wire::KIND_END, "", 0);
}

bool RequestReader::next(std::string& line) {
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(pipe_), chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
    buffer_.append(chunk, got);
  }
}

}  // namespace bench
