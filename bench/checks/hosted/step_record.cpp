// The record of a driving check's steps, written into the area the parent shares.
#include "checks/hosted/step_record.h"

#include <cstring>


namespace bench {
namespace {

char* g_area = nullptr;
size_t g_size = 0;
volatile uint32_t* g_used = nullptr;
bool g_on = false;  // between begin_step_record and end_step_record
// Where the last line starts when it is an update, and its count, so that
// the next update adds to it: a long run costs no line per update.
size_t g_update_at = SIZE_MAX;
long long g_updates = 0;
std::string g_failure;
host::FaultKind g_failure_kind{};

bool overflowed() { return *g_used == wire::STEPS_OVERFLOWED; }
bool keeping() { return g_on && g_used && !overflowed(); }

void put_line(size_t at, const std::string& text) {
  if (overflowed()) return;
  if (at + text.size() + 1 > g_size) {
    *g_used = wire::STEPS_OVERFLOWED;
    return;
  }
  std::memcpy(g_area + at, text.data(), text.size());
  g_area[at + text.size()] = '\n';
  *g_used = uint32_t(at + text.size() + 1);
}

}  // namespace

void set_step_record_area(char* area, size_t size, volatile uint32_t* used) {
  g_area = area;
  g_size = size;
  g_used = used;
}

void begin_step_record() {
  g_failure.clear();
  g_failure_kind = {};
  g_update_at = SIZE_MAX;
  g_updates = 0;
  g_on = true;
  if (g_used) *g_used = 0;
}

void end_step_record() { g_on = false; }

void record_step(const Step& step) {
  if (!keeping()) return;
  // The parser takes at most MAX_UPDATES in one step.
  if (step.kind == Step::UPDATE && g_update_at != SIZE_MAX && g_updates + step.updates <= MAX_UPDATES) {
    g_updates += step.updates;
    Step merged = step;
    merged.updates = g_updates;
    put_line(g_update_at, format_step(merged));
    return;
  }
  size_t at = *g_used;
  g_update_at = step.kind == Step::UPDATE ? at : SIZE_MAX;
  g_updates = step.kind == Step::UPDATE ? step.updates : 0;
  put_line(at, format_step(step));
}

void record_probing(bool begins) {
  if (!keeping()) return;
  g_update_at = SIZE_MAX;  // no update joins one across the mark
  put_line(*g_used, begins ? wire::STEPS_PROBE_BEGIN : wire::STEPS_PROBE_END);
}

void record_unfit(const std::string& why) {
  if (!keeping()) return;
  g_update_at = SIZE_MAX;
  std::string line = wire::STEPS_UNFIT + why;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  put_line(*g_used, line);
}

void record_failure(const std::string& fault, host::FaultKind kind) {
  if (!g_failure.empty()) return;
  g_failure = fault;
  g_failure_kind = kind;
}

const std::string& recorded_failure() { return g_failure; }
host::FaultKind recorded_failure_kind() { return g_failure_kind; }

}  // namespace bench
