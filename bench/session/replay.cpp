// A scenario replayed through a session, as render, run and sheet do.
#include "session/replay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "checks/check.h"
#include "checks/findings.h"
#include "host/fault_words.h"
#include "modfile/file_io.h"

namespace bench {
namespace {

// The step's own text back, for the child: the scenario was parsed here
// already, so only its lines travel.
std::vector<ChildClient::StepLine> step_lines(const Scenario& sc) {
  std::vector<ChildClient::StepLine> out;
  for (const Step& st : sc.steps) out.push_back({st.line, st.source});
  return out;
}

// What every reply adds: its faults, its trace, its frames judged.
// A routine past the time budget is a warning here: a host draws on, late.
bool said_as_warning(const wire::Fault& f, Replay& run) {
  bool failing = f.kind == int64_t(host::FaultKind::slow_routine);
  if (!failing && f.kind != int64_t(host::FaultKind::slow_routine_warning)) return false;
  run.warnings.push_back(finding_id(FindingId::slow_routine) + ": " + f.text +
                         (failing ? " (a host draws on, late; gaugebench check fails it)" : ""));
  return true;
}

// A host fault as said after "host fault", with the ID check gives it:
// " GB103: the state routine ...", or ": ..." for a kind that is none.
std::string with_id(const wire::Fault& f) {
  std::string id = finding_id(finding_of_number(f.kind));
  return (id.empty() ? ": " : " " + id + ": ") + f.text;
}

template <class Body>
void take(Replay& run, const Reply<Body>& r) {
  for (const wire::Fault& f : r.body.faults)
    if (!said_as_warning(f, run)) run.faults.push_back(with_id(f));
  if (r.body.trace) run.trace += *r.body.trace;
  for (const FrameJudgement& j : r.judged) run.judged.push_back(j);
}

}  // namespace

// Every module word and path below passes through host::terminal_text:
// session/ sits below cli/console.h's say.
int report_run(const char* command, const std::string& module, const Replay& run,
               const std::function<bool()>& write) {
  if (!run.load_error.empty()) {
    std::fprintf(stderr, "gaugebench %s: %s\n", command, host::terminal_text(run.load_error).c_str());
    return 1;
  }
  for (const std::string& w : run.warnings)
    std::fprintf(stderr, "gaugebench %s: warning %s\n", command, host::terminal_text(w).c_str());
  for (const std::string& f : run.failures)
    std::fprintf(stderr, "gaugebench %s: %s\n", command, host::terminal_text(f).c_str());
  for (const std::string& f : grouped(run.faults, 5))
    std::fprintf(stderr, "gaugebench %s: host fault%s\n", command, host::terminal_text(f).c_str());
  if (!run.finished) {
    if (run.cause_names_module)
      std::fprintf(stderr, "gaugebench %s: %s; nothing was written\n", command, host::terminal_text(run.cause).c_str());
    else
      std::fprintf(stderr, "gaugebench %s: '%s': %s; nothing was written\n", command, host::terminal_text(module).c_str(),
                   host::terminal_text(run.cause).c_str());
    return run.bench_failed ? EXIT_BENCH_FAILED : 1;
  }
  bool written = write();
  return written && run.failures.empty() && run.faults.empty() ? 0 : 1;
}

Replay replay(const std::string& module, const Scenario& sc, const ReplayOptions& o) {
  Replay run;
  // Read here, with no module code run: a file the bench cannot read, or
  // one that is no Windows module, starts no box and no wine.
  std::string unreadable;
  if (!modfile::readable_file(module, unreadable)) {
    run.cause = unreadable;
    run.cause_names_module = true;
    run.bench_failed = true;
    return run;
  }
  ModuleFile file;
  Findings shown;
  if (!read_module_file(module, file, shown)) {
    run.load_error = "'" + module + "' is not a gauge module: " + shown.problems.front().text;
    return run;
  }
  if (file.unfound.empty()) {
    check_header(file, shown);
    check_placement(file, shown);
    for (const Found& f : shown.problems)
      run.warnings.push_back(finding_id(f.id) + ": " + f.text + " (a host draws on; gaugebench check fails it)");
    // What the rest of the file shows a host drawing or taking wrongly,
    // in check's words; the rest of those checks' findings the run meets
    // as it goes.
    Findings drawn;
    check_elements(file, drawn);
    check_mouse_areas(file, drawn);
    check_bitmaps(file, drawn);
    const FindingId ahead[] = {FindingId::image_flags_version, FindingId::area_unreachable, FindingId::image_sizes_differ};
    auto said_ahead = [&](const Found& f) { return std::find(std::begin(ahead), std::end(ahead), f.id) != std::end(ahead); };
    for (const Found& f : drawn.problems)
      if (said_ahead(f)) run.warnings.push_back(finding_id(f.id) + ": " + f.text + " (a host draws on; gaugebench check fails it)");
    for (const Found& f : shown.warnings) run.warnings.push_back(finding_id(f.id) + ": " + f.text);
    for (const Found& f : drawn.warnings)
      if (said_ahead(f)) run.warnings.push_back(finding_id(f.id) + ": " + f.text);
  }
  ChildClient child(module, o.timeout_seconds);
  std::string error;
  if (!child.start(error)) {
    run.cause = error;
    run.bench_failed = true;
    return run;
  }
  auto failed = [&](const Outcome& r) {
    if (r.finished) return false;
    run.cause = r.cause;
    run.bench_failed = r.bench_failed;
    return true;
  };
  child.accept_frames(o.update_frames);
  if (o.trace && failed(child.trace(true, o.trace_counted))) return run;
  auto opened = child.open();
  if (failed(opened)) return run;
  if (opened.body.error) {
    run.load_error = *opened.body.error;
    return run;
  }
  take(run, opened);
  if (!sc.steps.empty()) {
    bool shown = false;
    auto r = child.steps(sc.path, step_lines(sc), bool(o.on_frame), [&](Packet& rec) {
      if (!o.on_frame) return;
      int line = int(rec.head.line.value_or(0));
      host::Frame f = frame_of(rec);
      for (const Step& st : sc.steps)
        if (st.line == line) return o.on_frame(st, f);
    }, "the scenario", [&](const std::string& step, wire::StepWords kind) {
      if (!o.progress) return;
      // Only the counts of long update runs are shown, over one line.
      if (kind == wire::StepWords::update_count) {
        std::fprintf(stderr, "\r  %s   ", host::terminal_text(step).c_str());
        shown = true;
      }
    });
    if (shown && o.progress) std::fprintf(stderr, "\r%70s\r", "");
    if (failed(r)) return run;
    if (r.body.error) {
      run.cause = *r.body.error;
      return run;
    }
    take(run, r);
    // Said as the scenario's lines, at this edge.
    for (const wire::Failure& f : r.body.failures)
      run.failures.push_back(sc.path + ":" + std::to_string(f.line) + ": " + f.text);
  }
  if (o.final_draw) {
    auto r = child.draw();
    if (failed(r)) return run;
    if (!r.frames.empty()) run.final_frame = frame_of(r.frames.back());
    take(run, r);
  }
  if (o.probe) {
    auto r = child.state();
    if (failed(r)) return run;
    if (r.body.error) {
      run.cause = *r.body.error;
      return run;
    }
    for (const wire::Fault& f : r.body.faults) run.faults.push_back(with_id(f));
    run.probed = r.body;
  }
  auto closed = child.close();
  if (failed(closed)) return run;
  take(run, closed);
  run.finished = true;
  return run;
}

}  // namespace bench
