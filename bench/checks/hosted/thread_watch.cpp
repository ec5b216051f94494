// The module's thread imports patched to note what they start, behind a gate.
#include "checks/hosted/thread_watch.h"
#include "checks/hosted/import_patch.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <process.h>

namespace bench {
namespace {

enum Routine { CREATE_THREAD, BEGIN_THREAD_EX, BEGIN_THREAD, ROUTINES };
const char* const NAMES[ROUTINES] = {"CreateThread", "_beginthreadex", "_beginthread"};

void* g_real[ROUTINES];
host::Host* g_host = nullptr;
std::vector<StartedThread> g_started;
std::vector<HANDLE> g_waiting;  // the gates of threads whose routine has not returned yet
std::map<void**, void*> g_patched;  // IAT slot -> original routine

template <class F>
F real(Routine r) {
  return reinterpret_cast<F>(g_real[r]);
}

// What a gated thread is to run, and the event its routine's return sets.
struct Gate {
  void* start;
  void* parameter;
  HANDLE returned;
};

// Once up, the thread runs the module's start routine only when the
// routine that started it is still running after THREAD_GATE_MS.
bool let_through(Gate* g) {
  bool left_behind = WaitForSingleObject(g->returned, THREAD_GATE_MS) == WAIT_OBJECT_0;
  if (left_behind) Sleep(INFINITE);
  return true;
}

DWORD WINAPI gated_create_thread(void* p) {
  auto* g = static_cast<Gate*>(p);
  let_through(g);
  return reinterpret_cast<LPTHREAD_START_ROUTINE>(g->start)(g->parameter);
}
unsigned __stdcall gated_begin_thread_ex(void* p) {
  auto* g = static_cast<Gate*>(p);
  let_through(g);
  return reinterpret_cast<unsigned(__stdcall*)(void*)>(g->start)(g->parameter);
}
void __cdecl gated_begin_thread(void* p) {
  auto* g = static_cast<Gate*>(p);
  let_through(g);
  reinterpret_cast<void(__cdecl*)(void*)>(g->start)(g->parameter);
}

// The thread's gate, and the thread noted with the routine in progress.
Gate* gate(Routine r, void* start, void* parameter) {
  std::string where = "outside the host's calls";
  if (g_host && g_host->progress().call_routine)
    where = "the " + host::label_text({host::Routine(g_host->progress().call_routine), g_host->progress().call_number});
  g_started.push_back({where, NAMES[r]});
  HANDLE returned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Outside any call there is no return to wait for.
  if (returned && !(g_host && g_host->progress().call_routine)) SetEvent(returned);
  if (returned) g_waiting.push_back(returned);
  return new Gate{start, parameter, returned};
}

HANDLE WINAPI hook_create_thread(LPSECURITY_ATTRIBUTES a, SIZE_T s, LPTHREAD_START_ROUTINE f, LPVOID p, DWORD flags,
                                 LPDWORD id) {
  Gate* g = gate(CREATE_THREAD, reinterpret_cast<void*>(f), p);
  return real<decltype(&CreateThread)>(CREATE_THREAD)(a, s, gated_create_thread, g, flags, id);
}
uintptr_t __cdecl hook_begin_thread_ex(void* a, unsigned s, unsigned(__stdcall* f)(void*), void* p, unsigned flags,
                                       unsigned* id) {
  Gate* g = gate(BEGIN_THREAD_EX, reinterpret_cast<void*>(f), p);
  return real<decltype(&_beginthreadex)>(BEGIN_THREAD_EX)(a, s, gated_begin_thread_ex, g, flags, id);
}
uintptr_t __cdecl hook_begin_thread(void(__cdecl* f)(void*), unsigned s, void* p) {
  Gate* g = gate(BEGIN_THREAD, reinterpret_cast<void*>(f), p);
  return real<decltype(&_beginthread)>(BEGIN_THREAD)(gated_begin_thread, s, g);
}

void* const HOOKS[ROUTINES] = {reinterpret_cast<void*>(hook_create_thread), reinterpret_cast<void*>(hook_begin_thread_ex),
                               reinterpret_cast<void*>(hook_begin_thread)};

// A call into the module returned: the threads it started are left behind.
void routine_returned(void*) {
  for (HANDLE e : g_waiting) SetEvent(e);
  g_waiting.clear();
}

const std::vector<StartedThread> NONE;
constexpr DWORD THREAD_START_WAIT_MS = 2000;
std::set<DWORD> g_before_load;  // the process's threads before the module loaded

// Each thread of this process, by its ID.
void each_thread(const std::function<void(DWORD)>& take) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) take(t.th32ThreadID);
  CloseHandle(snapshot);
}

// The threads started since the module began to load that start in its
// image: none of the patched imports' (those start at a gate of the
// bench's), so DllMain's. A thread tells its start once it first runs,
// which the loader holds back until DllMain has returned: one not yet run
// is waited for, a while.
void note_threads_from_load(const host::Host& h) {
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  const int START_ADDRESS = 9;  // ThreadQuerySetWin32StartAddress
  if (!query) return;
  const DWORD began = GetTickCount();
  each_thread([&](DWORD id) {
    if (g_before_load.count(id)) return;
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
    if (!thread) return;
    void* start = nullptr;
    while (query(thread, START_ADDRESS, &start, sizeof start, nullptr) == 0 && !start &&
           GetTickCount() - began < THREAD_START_WAIT_MS)
      Sleep(1);
    if (h.in_image(start, 1))
      g_started.push_back({"DllMain", "its own start", true,
                           uint32_t(uintptr_t(start) - uintptr_t(h.module_handle()))});
    CloseHandle(thread);
  });
}

}  // namespace

void note_threads_before_load() {
  g_before_load.clear();
  each_thread([](DWORD id) { g_before_load.insert(id); });
}

void ThreadWatch::attach(host::Host& h) {
  detach();
  g_host = &h;
  g_started.clear();
  each_import(h.module_handle(), NAMES, ROUTINES, [&](int r, void** slot) {
    g_real[r] = *slot;
    g_patched[slot] = *slot;
    write_slot(slot, HOOKS[r]);
  });
  h.set_after_call(routine_returned, nullptr);
  note_threads_from_load(h);
}

void ThreadWatch::detach() {
  if (!g_host) return;
  routine_returned(nullptr);
  // The module may be gone: its slots are written back only while loaded.
  if (g_host->loaded())
    for (auto& [slot, original] : g_patched) write_slot(slot, original);
  g_patched.clear();
  g_host->set_after_call(nullptr, nullptr);
  g_host = nullptr;
}

const std::vector<StartedThread>& ThreadWatch::started() const { return g_started; }

const std::vector<StartedThread>& threads_started() { return g_host ? g_started : NONE; }

}  // namespace bench
