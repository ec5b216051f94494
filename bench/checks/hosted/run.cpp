// The checks that load the module by name, and one check run here.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "checks/hosted/check_reach.h"
#include "checks/hosted/hosted.h"
#include "checks/hosted/sound_watch.h"
#include "checks/hosted/thread_watch.h"

namespace bench {

namespace {

// Finds the routine behind a check's name and runs it against a fresh host that has loaded the
// module. run_check_here runs the check's file part first and goes on to run_check only if that
// passed. run_check loads the module, tests whether a host would refuse it, runs the check, adds
// findings for hung routines and unloads, gathering all of it in one CheckRun. The progress sink
// is shared by the whole process.
struct HostedRun {
  const char* name;
  HostedCheck run;
  // Judges the records as loaded itself, a refused module's included.
  bool takes_refused;
};

const HostedRun* hosted_run(const std::string& name) {
  // Static, because the pointer returned points into this table.
  static const HostedRun RUNS[] = {
      {"linkage", check_loaded_records, true},      {"mouse-areas", check_installed_mouse_areas, false},
      {"lifecycle", check_lifecycle, false},        {"allocation", check_allocation, false},
      {"random", check_random, false},
  };
  for (const HostedRun& r : RUNS)
    if (name == r.name) return &r;
  return nullptr;
}

}  // namespace

HostedCheck hosted_check(const std::string& name) {
  const HostedRun* r = hosted_run(name);
  return r ? r->run : nullptr;
}

namespace {
void (*progress_sink)(const char*) = nullptr;
}

void set_check_progress_sink(void (*sink)(const char* text)) { progress_sink = sink; }

void check_progress(const char* format, ...) {
  // Longer text is cut to 255 characters. The sink gets this local buffer, so it must copy what it
  // wants to keep.
  char text[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // Trailing line ends go, so that "seed 7\r\n" prints as one line.
  size_t n = std::strlen(text);
  while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
  if (progress_sink)
    progress_sink(text);
  else
    std::printf("@ %s\n", text);
}

CheckRun run_check(const Check& c, const std::string& path, const CheckOptions& o, host::Progress* progress,
                   const std::vector<SkippedRoutine>& skipped) {
  CheckRun run;
  Findings& found = run.found;
  const HostedRun* hosted = hosted_run(c.name);
  if (!hosted) {
    run.bench_error = std::string("the bench itself has no run for the ") + c.name + " check; it is damaged: rebuild it";
    return run;
  }
  SoundWatch sounds;  // outlives the module's unload
  host::Host h;
  if (progress) h.set_progress(progress);
  for (const SkippedRoutine& s : skipped) h.skip_routine(s.call, s.why);
  std::string error;
  note_threads_before_load();
  if (!h.load(path, error)) {
    run.load_error = error;
    found.fail(FindingId::load_failed, error);
    run.tainted = h.tainted();
    return run;
  }
  sounds.attach(h);
  ThreadWatch threads;  // before the host goes, and after its load
  threads.attach(h);
  begin_check_reach(&sounds);
  // What run and render refuse at load, every check that loads refuses
  // too, in the same words: the two never disagree on a module.
  Findings refused;
  check_loading_records(h, refused);
  // The refusal is of the kind of what it was refused for.
  if (!refused.passed())
    found.fail(refused.problems[0].id, "'" + path + "' is refused as a host refuses it at load: " +
                                           refused.problems[0].text +
                                           (refused.problems.size() > 1 ? " (and more; the checks of the file list them)" : ""));
  if (refused.passed() || hosted->takes_refused) hosted->run(path, h, o, found);
  // A check that needed a routine which hung fails, whatever else it saw.
  for (const SkippedRoutine& s : skipped)
    if (h.skipped_met(s.call) &&
        std::none_of(found.problems.begin(), found.problems.end(), [](const Found& p) { return p.id == FindingId::hang; }))
      found.fail(FindingId::hang, s.why);
  size_t before = h.faults().size();
  threads.detach();
  h.unload();
  for (size_t i = before; i < h.faults().size(); ++i) fail_fault(found, h, i, "at unload: ");
  // A thread of the module's is held in this process: the next check
  // starts in a fresh one, whatever the thread holds.
  run.tainted = h.tainted() || !threads.started().empty();
  return run;
}

void fail_fault(Findings& out, const host::Host& h, size_t i, const std::string& prefix) {
  // Kinds and texts are parallel lists, so i must be a valid index in both.
  out.fail(finding_of(h.fault_kinds()[i]), prefix + h.faults()[i]);
}

int run_check_here(const std::string& path, const std::string& name, const CheckOptions& o) {
  const Check* c = find_check(name);
  if (!c) {
    std::printf("no check named '%s'\n", name.c_str());
    return 2;
  }
  CheckRun run;
  // run_check would put this in bench_error, which is not printed below, so it ends here with 2:
  // the check could not run. A failed load or a finding gives 1.
  if (c->loads && !hosted_check(name)) {
    std::printf("the bench itself has no run for the %s check; it is damaged: rebuild it\n", name.c_str());
    return 2;
  }
  if (c->file) run.found = run_file_check(*c, path);
  if (c->loads && run.found.passed()) {
    // The assignment below replaces the whole run, so the file part's warnings are saved and put
    // back in front. It has no problems to lose, having passed.
    std::vector<Found> file_warnings = run.found.warnings;
    run = run_check(*c, path, o);
    run.found.warnings.insert(run.found.warnings.begin(), file_warnings.begin(), file_warnings.end());
  }
  if (!run.load_error.empty()) {
    std::printf("%s\n", run.load_error.c_str());
    std::fflush(stdout);
    return 1;
  }
  for (const Found& p : grouped(run.found.problems)) std::printf("%s %s\n", finding_id(p.id).c_str(), p.text.c_str());
  for (const Found& w : grouped(run.found.warnings))
    std::printf("warning %s: %s\n", finding_id(w.id).c_str(), w.text.c_str());
  std::fflush(stdout);
  return run.found.passed() ? 0 : 1;
}

}  // namespace bench
