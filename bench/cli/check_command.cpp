// gaugebench check: runs the named checks on every module, all checks of
// a module in one child process (session/client.h), and reports them.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "checks/check.h"
#include "cli/box_options.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/console.h"
#include "cli/junit_report.h"
#include "cli/repro_file.h"
#include "session/client.h"
#include "session/repro.h"
#include "modfile/file_io.h"
#include "modfile/pe_file.h"

namespace bench {
namespace {

// check_command parses the options into its locals, picks from all_checks() and hands each module
// to check_module, which gives one Result a check in the checks' order. Checks that read the file
// run in this process; those that load the module go through a ChildClient, and what one check
// finds out can keep later ones from running. The lambda show waives, counts and prints results
// and needs each module's from index 0 on. With several jobs, worker threads only collect Results,
// and the calling thread shows them. The counts then give the summary and the exit code.
const char* CHECK_HELP =
    "usage: gaugebench check MODULE... [--only-failed] [--seed N] [--steps N]\n"
    "                        [--check PATTERN]... [--skip PATTERN]... [--timeout S]\n"
    "                        [--jobs N] [--allow ID]... [--repro DIR] [--shrink-runs N]\n"
    "                        [--json] [--junit FILE]\n"
    "       gaugebench check --list | --list-findings | --explain ID\n"
    "\n"
    "Validates each module the way a host meets it, one named check at a time.\n"
    "The module runs in a child process and is loaded afresh for every check,\n"
    "so a module that crashes, hangs or ends the process fails that check, with\n"
    "the cause, and the run goes on. Exits 0 only when no check fails; a\n"
    "warning (WARN) is a finding a host may live with and does not fail.\n"
    "Every finding carries the ID of its kind (GB001 to GB106): --explain ID\n"
    "and docs/authoring.md#ID say what it means and how to fix it.\n"
    "\n"
    "{options}"
    "\n"
    "Checks:\n";

// One line an ID: "GB012  name  summary".
void list_findings() {
  // A first pass finds the longest name, so that the summaries line up in one column.
  size_t width = 0;
  for (const FindingKind& k : all_findings()) width = std::max(width, std::strlen(k.name));
  for (const FindingKind& k : all_findings())
    say(stdout, "%s  %-*s  %s\n", finding_id(k.id).c_str(), int(width), k.name, k.summary);
}

// What a finding means and how to fix it; every one for null.
void explain(const FindingKind* only) {
  bool first = true;
  for (const FindingKind& k : all_findings()) {
    // Kinds are compared by address, so `only` must point into the table all_findings() gives, as
    // a pointer from find_finding is taken to do.
    if (only && only != &k) continue;
    std::printf("%s%s  %s  (%s)\n%s\n\n%s\n", first ? "" : "\n", finding_id(k.id).c_str(), k.name, k.check, k.summary,
                k.help);
    first = false;
  }
}

// Whether the whole name fits the pattern, with case counted. A star first tries to stand for
// nothing, then takes one letter of the name and tries again: for "a*c" and "abc", "c" fails
// against "bc", the star takes the "b", and "c" fits "c".
bool matches(const char* pattern, const char* name) {
  if (!*pattern) return !*name;
  if (*pattern == '*') return matches(pattern + 1, name) || (*name && matches(pattern, name + 1));
  // The test of *name comes first, so ? does not match the end of the name and name + 1 stays
  // within the string.
  return *name && (*pattern == '?' || *pattern == *name) && matches(pattern + 1, name + 1);
}

// check_module fills this by position in braces, as in {fail, causes, {}, false, true}, where the
// last two are unreadable and from_file. A field put in before those, or a changed order, would
// shift the values without an error where the types agree.
struct Result {
  // Starts as fail, so a result that nothing fills in does not count as a pass.
  Verdict verdict = Verdict::fail;
  // Findings of the module; a "not run" cause or the bench's own has no ID.
  std::vector<Found> causes;
  std::vector<Found> warnings;
  // Makes show print one line for the whole module, at index 0, in place of one a check.
  bool unreadable = false;  // the file itself could not be read
  // What the verdict rests on: the module file, read with no module code
  // run, and what the module did when it ran, which a module written to
  // deceive can fake.
  bool from_file = false, from_run = false;
  // Goes with the verdict not_run. It turns the JUnit outcome from skipped into error and, when no
  // check failed, the exit code into EXIT_BENCH_FAILED.
  bool bench_failed = false;  // not run for a failure of the bench's own
  std::vector<Found> waived = {};  // failing findings that --allow made warnings
  // Wall time of the whole check, with the start of a child and the shrinking of a repro when they
  // fell within it.
  double seconds = 0;
  // A failing driving check's repro: where it went, or why there is none.
  json repro = nullptr;
  // The same facts as `repro`, in words for the text output; `repro` goes into the JSON. Code that
  // sets one must set the other.
  std::string repro_line = "";
};

// Words that are no finding of the module: why a check was not run.
Found said(std::string text) { return {FindingId::none, std::move(text)}; }

// What check does with a failing driving check's steps.
struct ReproOptions {
  // An empty string is the default here, and --repro refuses one, so the two cannot be confused.
  std::string dir;  // "" beside the module
  long long most_runs = DEFAULT_SHRINK_RUNS;
};

// The repro of a failing driving check, written; what the output says of it.
void add_repro(ChildClient& child, const std::string& module, const Check& c, const CheckOptions& o,
               const ReproOptions& ro, const std::string& record, const ReproTarget& target, Result& r) {
  // `record` and `target` were taken from the failing run before anything stopped its child, since
  // the replays here use the same ChildClient.
  Repro made = make_repro(child, record, target, ro.most_runs);
  // The next check starts a child of its own, with what it must skip.
  child.stop();
  if (!made.made) {
    r.repro = {{"not_written", made.why_not}};
    r.repro_line = "no repro: " + made.why_not;
    return;
  }
  // The repro quotes the check's first cause; the target's fault stands in when the check gave
  // none.
  const std::string failure = r.causes.empty() ? target.fault : r.causes[0].text;
  // The command that leads to the same failure again: the check's name, seed and step count
  // together fix the random steps.
  const std::string how = "gaugebench check --check " + std::string(c.name) + " --seed " + std::to_string(o.seed) +
                          " --steps " + std::to_string(o.steps) + " on " + module;
  std::string path, why;
  // The text is made by a callback because it names the file it goes to, and that path is known
  // only once write_repro has settled on it.
  if (!write_repro(module, c.name, ro.dir, [&](const std::string& p) { return repro_text(made, module, p, failure, how); },
                   path, why)) {
    r.repro = {{"not_written", "cannot write it: " + why}};
    r.repro_line = "no repro: cannot write it: " + why;
    return;
  }
  r.repro = {{"path", path}, {"steps", made.steps.size()}, {"shrunk_from", made.recorded}, {"runs", made.runs},
             {"seconds", made.seconds}, {"bounded", made.bounded}};
  // Three steps left of 500 after 40 replays read "(3 steps, shrunk from 500 in 40 runs)"; a
  // single one reads "1 step". The words about the bound are added only when the shrink was cut
  // off by it.
  r.repro_line = "repro: " + path + " (" + std::to_string(made.steps.size()) + " step" +
                 (made.steps.size() == 1 ? "" : "s") + ", shrunk from " + std::to_string(made.recorded) + " in " +
                 std::to_string(made.runs) + " runs" +
                 (made.bounded ? "; the shrink stopped at its bound of " + std::to_string(ro.most_runs) + " runs" : "") +
                 ")";
}

const char* source_words(const Result& r) {
  return r.from_file && r.from_run ? "file and run time" : r.from_run ? "run time" : r.from_file ? "file" : "none";
}

// The child's findings, whose shape the session has checked.
std::vector<Found> findings_of(const std::vector<wire::Finding>& list) {
  std::vector<Found> out;
  // A finding whose ID find_finding does not know is left out of the list.
  for (const wire::Finding& f : list)
    if (const FindingKind* k = find_finding(f.id)) out.push_back({k->id, f.text});
  return out;
}

// What the module did to its process when the child did not answer.
FindingId finding_of(ChildLost how) {
  // There is no default, so a compiler that warns of unhandled enum values points here when
  // ChildLost grows; the return after the switch covers what breaks out.
  switch (how) {
    case ChildLost::crash: return FindingId::crash;
    case ChildLost::trap: return FindingId::trap;
    case ChildLost::hang: return FindingId::hang;
    case ChildLost::exit: return FindingId::process_ended;
    case ChildLost::channel: return FindingId::channel_broken;
    case ChildLost::malformed: return FindingId::malformed_report;
    case ChildLost::sandbox_full: return FindingId::sandbox_full;
    case ChildLost::memory_limit: return FindingId::memory_limit;
    case ChildLost::process_limit: return FindingId::process_limit;
    case ChildLost::no: break;  // found gone before it was asked
  }
  return FindingId::process_ended;
}

// --allow: a failing finding of an allowed kind becomes a warning, marked
// waived; a check whose every failing finding is waived warns instead.
void waive(Result& r, const std::set<FindingId>& allowed) {
  if (r.verdict != Verdict::fail || allowed.empty()) return;
  std::vector<Found> kept;
  // Each finding is moved into one of the two lists in its old order, which leaves r.causes with
  // emptied entries until the next line replaces it.
  for (Found& f : r.causes) (allowed.count(f.id) ? r.waived : kept).push_back(std::move(f));
  r.causes = std::move(kept);
  // With --allow for one of two kinds found, the other stays in causes and the check still fails;
  // only with both allowed does it become a warning.
  if (r.causes.empty()) r.verdict = Verdict::warn;
}

// `waived` has three states: null leaves the key out, as for causes, "y" writes true and any other
// string false.
json findings_json(const std::vector<Found>& found, const char* waived = nullptr) {
  json out = json::array();
  for (const Found& f : found) {
    json one = {{"id", f.id == FindingId::none ? json(nullptr) : json(finding_id(f.id))}, {"text", f.text}};
    if (waived) one["waived"] = *waived == 'y';
    out.push_back(one);
  }
  return out;
}

// Every selected check of one module, in one child while it lives.
std::vector<Result> check_module(const std::string& module, const std::vector<const Check*>& checks,
                                 const CheckOptions& o, const ReproOptions& ro,
                                 const std::function<void(size_t, const Result&)>& done) {
  // One entry a check, in the order of `checks`; `done` is called with the index and the entry as
  // soon as it is there, on the thread that runs this function.
  std::vector<Result> results;
  // A file that cannot be read is said once; one that is no Windows
  // module fails the checks that read the file, and no child is started.
  std::vector<uint8_t> bytes;
  std::string unreadable, why;
  ModuleFile file;
  // The bytes are read once and then moved into the parser. `unreadable` holds the cause when the
  // read failed, `why` when the parse did.
  bool readable = modfile::read_file(module, bytes, unreadable);
  if (!readable || !modfile::parse_pe(std::move(bytes), file.pe, why)) {
    // The check that later "not run" lines point to. For checks A, B and C of which only B reads
    // the file, A is not run and gives the parser's cause in full, B fails and becomes `first`,
    // and C says "see B".
    std::string first;
    for (size_t i = 0; i < checks.size(); ++i) {
      // These causes start with "not run: ", nine characters that show cuts off again when it
      // prints its single line for the module. Changing the prefix means changing that cut.
      if (!readable)
        results.push_back({Verdict::not_run, {said("not run: " + unreadable)}, {}, true});
      else if (checks[i]->file)
        results.push_back({Verdict::fail, {{FindingId::not_a_module, "'" + module + "' is not a gauge module: " + why}}, {},
                           false, true}),
            first = checks[i]->name;
      else {
        results.push_back({Verdict::not_run,
                           {said(first.empty() ? "not run: '" + module + "' is not a gauge module: " + why
                                               : "not run: the module did not load (see " + first + ")")},
                           {}});
        if (first.empty()) first = checks[i]->name;
      }
      done(i, results.back());
    }
    return results;
  }
  file.path = module;
  lay_out(file);
  // Starts no process by itself: the first check that loads the module starts it below, and so
  // does the next one after each stop().
  ChildClient child(module, o.timeout_seconds);
  // Once set it stays set, and every later check that gets as far as loading is reported as not
  // run with these words.
  std::string not_loaded;  // why the checks that load cannot run
  std::string unfit_in;    // the first check that found no records in the file
  bool bench_down = false;  // the child could not be started at all
  // Routines that hung, and in which check: later checks do not wait for
  // them again.
  std::vector<std::pair<std::string, host::CallLabel>> hung_in;
  for (const Check* c : checks) {
    const auto began = std::chrono::steady_clock::now();
    // Called at the end of the check, so it counts everything since `began`.
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
    Result r;
    Findings found;
    // What reads the file runs here, with no module code; the part that
    // loads the module runs only once that has found nothing wrong.
    if (c->file) {
      c->file(file, found);
      // The verdict of the file part stands as it is for a check that does not load the module or
      // whose file part found a problem.
      r = {found.verdict(), grouped(found.problems), grouped(found.warnings)};
      r.from_file = true;
      // The first check to find the file unfit keeps its own findings and leaves its name; later
      // ones that find the same are turned into "not run", so that one defect is not reported many
      // times.
      if (found.unfit && !unfit_in.empty())
        r = {Verdict::not_run, {said("not run: the module is not a gauge module (see " + unfit_in + ")")}, {}};
      else if (found.unfit)
        unfit_in = c->name;
    }
    if (!c->loads || !found.passed()) {
      // Nothing of the module needed.
    } else if (!not_loaded.empty()) {
      r.verdict = Verdict::not_run;
      r.causes = {said("not run: " + not_loaded)};
      // Keeps the bench's own failure apart from a module that did not load: the first counts as
      // an error of the bench, the second as a check skipped.
      r.bench_failed = bench_down;
    } else {
      std::string error;
      Reply<wire::CheckReply> reply;
      bool ready = child.running(), start_failed = false;
      // A child that already runs is used as it is. It needs no skip list, since each entry of
      // hung_in is added just before the child is stopped, and the next start sends them all.
      if (!ready && !(start_failed = !child.start(error))) {
        ready = true;
        // Must come before the check is asked for, or the new child would wait for the same hung
        // routine again.
        for (const auto& [check, call] : hung_in) {
          auto skip = child.skip(check, call);
          if (!skip.finished) {
            ready = false;
            // A lost skip leaves no check reply, so only the Outcome part is copied and the body
            // stays empty. With `ready` false the check is not sent, and the branches below report
            // the loss as if the check had met it.
            static_cast<Outcome&>(reply) = std::move(skip);
            break;
          }
        }
      }
      r.from_run = true;
      // Only a failed start comes here. The braces replace the whole Result, so flags and time are
      // set after them, and the loop's tail is passed over, which is why the result is stored and
      // said here.
      if (start_failed) {
        // No module code ran: the bench could not start its child.
        r = {Verdict::not_run, {said("not run: " + error)}, {}};
        r.from_run = r.bench_failed = true;
        r.seconds = seconds();
        // Not starting is taken to hold for the rest of the module: later checks that load are not
        // run, and no further start is tried.
        not_loaded = "the bench could not start the module's process (see " + std::string(c->name) + ")";
        bench_down = true;
        results.push_back(r);
        done(results.size() - 1, r);
        continue;
      }
      if (ready) reply = child.check(c->name, o.seed, o.steps, c->stepped ? o.steps : 1);
      // A driving check's steps are taken before anything ends the child.
      ReproTarget target;
      std::string record, no_record;
      // repro_target decides whether this reply is worth a repro. A reason left in no_record is
      // passed on to the output, while false with no reason says nothing.
      bool repro = ready && c->stepped && repro_target(reply, target, no_record);
      if (ready && c->stepped && !no_record.empty()) {
        r.repro = {{"not_written", no_record}};
        r.repro_line = "no repro: " + no_record;
      }
      // The record is asked of the child that took the steps, so this has to come before each
      // stop() below.
      if (repro && !child.step_record(record, no_record)) {
        repro = false;
        r.repro = {{"not_written", no_record}};
        r.repro_line = "no repro: " + no_record;
      }
      const wire::CheckReply& body = reply.body;
      // The order of the branches decides who is blamed. First the bench's own error in a finished
      // reply, then a verdict that can be read, then a failure of the bench without a reply. What
      // is left counts against the module: a lost child, or a finished reply with no usable
      // verdict.
      if (reply.finished && body.bench_error) {
        r.verdict = Verdict::not_run;
        r.causes = {said("not run: " + *body.bench_error)};
        r.bench_failed = true;
      } else if (reply.finished && body.verdict && parse_verdict(*body.verdict, r.verdict)) {
        r.causes = findings_of(body.causes);
        r.warnings = findings_of(body.warnings);
        // The check that met the load error keeps its own verdict; those after it are not run and
        // name it.
        if (body.load_error) not_loaded = "the module did not load (see " + std::string(c->name) + ")";
        // A tainted process is not used again; the next check that loads starts a new one.
        if (body.tainted) child.stop();
      } else if (reply.bench_failed) {
        r.verdict = Verdict::not_run;
        r.causes.push_back(said("not run: " + reply.cause));
        r.bench_failed = true;
        child.stop();
      } else {
        r.verdict = Verdict::fail;
        if (!reply.finished)
          r.causes.push_back({finding_of(reply.lost), reply.cause});
        else
          r.causes.push_back(
              {FindingId::malformed_report, body.error.value_or("the child's report was malformed: it gave no verdict")});
        // A hang at load or unload would cost every later check its timeout.
        if (reply.at_load)
          not_loaded = std::string("the module ") + (reply.hung ? "hung" : "did not load") + " (see " + c->name + ")";
        else if (reply.hung && reply.at_unload)
          not_loaded = std::string("the module hung at unload (see ") + c->name + ")";
        else if (reply.hung && reply.call.routine != host::Routine::none)
          hung_in.push_back({c->name, reply.call});
        // A crash or other loss away from load and unload sets nothing for later checks; they just
        // get a new child.
        child.stop();
      }
      if (!found.warnings.empty()) {
        std::vector<Found> w = grouped(found.warnings);
        r.warnings.insert(r.warnings.begin(), w.begin(), w.end());
        if (r.verdict == Verdict::pass) r.verdict = Verdict::warn;
      }
      // Comes last, when the causes that the repro quotes are settled. A warning or a check not
      // run gets no repro.
      if (repro && r.verdict == Verdict::fail) add_repro(child, module, *c, o, ro, record, target, r);
    }
    r.seconds = seconds();
    results.push_back(r);
    done(results.size() - 1, r);
  }
  return results;
}

}  // namespace

// Returns 0 when every check passed or warned, 1 when one failed or was not run, 2 for a bad
// command line, and EXIT_BENCH_FAILED when the bench itself fell short.
int check_command(int argc, char** argv) {
  std::vector<std::string> modules, only, skip;
  CheckOptions o;
  ReproOptions ro;
  bool only_failed = false, as_json = false, list = false;
  std::set<FindingId> allowed;
  std::string junit_path;
  // As many modules at once as the machine has cores.
  int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
  auto usage = [](const std::string& what) {
    say(stderr, "gaugebench check: %s; see gaugebench check --help\n", what.c_str());
    return 2;
  };
  // A finding's ID for --allow and --explain; null after saying why not.
  auto finding = [&](const char* flag, const std::string& v, const FindingKind*& k) {
    // For --explain, "all" passes with `k` left null, which explain() takes as every kind. For
    // --allow a return of GO_ON means that `k` is set, so it can be dereferenced.
    k = find_finding(v);
    if (k || (!std::strcmp(flag, "--explain") && v == "all")) return GO_ON;
    return usage(std::string(flag) + " '" + v + "' is no finding's ID (GB001 to GB106); gaugebench check --list-findings lists them");
  };
  // Makes the handler for --check or --skip, which keeps a reference to the list it adds to. A
  // pattern that fits no check is refused, so a typing error cannot quietly change what is run.
  auto pattern = [&](std::vector<std::string>& into) {
    return [&into, &usage](const std::string& v, long long) {
      bool any = false;
      for (const Check& c : all_checks()) any |= matches(v.c_str(), c.name);
      if (!any) return usage("no check matches '" + v + "'");
      into.push_back(v);
      return GO_ON;
    };
  };
  const char* IN_RANGE = "{flag} '{value}' is not a number in range{see}";
  // Each `take` returns GO_ON to read on, or an exit code that ends the command, as 0 after
  // --list-findings or 2 for a bad value. The handlers write straight into the locals above, which
  // must outlive the parsing.
  const Options options = {
      switch_option("--only-failed", only_failed, "show only the checks that fail or warn"),
      {.flag = "--seed", .value = "N",
       .help = "seed of the random lifecycle ({bounds});\na failure names its seed and step, and the same seed\n"
               "replays it",
       .number = true, .least = 0, .default_words = std::to_string(CheckOptions{}.seed), .bad = IN_RANGE,
       .take = [&](const std::string&, long long n) { return o.seed = uint64_t(n), GO_ON; }},
      {.flag = "--steps", .value = "N", .help = "steps of the random lifecycle", .number = true, .least = 0,
       .most = 10000000, .default_words = std::to_string(CheckOptions{}.steps), .bad = IN_RANGE,
       .take = [&](const std::string&, long long n) { return o.steps = int(n), GO_ON; }},
      {.flag = "--repro", .value = "DIR",
       .help = "where a failing random lifecycle's repro goes: the steps\n"
               "it took, shrunk to the fewest and simplest that still\n"
               "fail in the same words, as a scenario for gaugebench run\n"
               "(DIR/MODULE.random.scn; made when missing). By default\n"
               "beside the module, or in the temp folder where that\n"
               "takes no file; the check's output names it",
       .take = [&](const std::string& v, long long) {
         std::string why;
         if (v.empty() || !usable_repro_folder(v, why)) {
           say(stderr, "gaugebench check: %s\n", v.empty() ? "--repro needs a folder" : why.c_str());
           return 2;
         }
         return ro.dir = v, GO_ON;
       }},
      {.flag = "--shrink-runs", .value = "N",
       .help = "replays a shrink may make ({bounds}); the\noutput says when that bound stopped it", .number = true,
       .least = 1, .most = 100000000, .default_words = std::to_string(DEFAULT_SHRINK_RUNS),
       .bad = "{flag} '{value}' is not a number from {least} to {most}{see}",
       .take = [&](const std::string&, long long n) { return ro.most_runs = n, GO_ON; }},
      {.flag = "--check", .value = "PATTERN",
       .help = "run only the checks whose names match (* and ? match any\n"
               "text and any one letter); may be given more than once",
       .take = pattern(only)},
      {.flag = "--skip", .value = "PATTERN", .help = "leave out the checks whose names match", .take = pattern(skip)},
      {.flag = "--jobs", .value = "N",
       .help = "check up to N modules at once, each in its own child\n({bounds}); the output keeps\nthe modules' order",
       .number = true, .least = 1, .most = 256, .default_words = "one a core",
       .bad = "{flag} '{value}' is not a number in range ({least} to {most}){see}",
       .take = [&](const std::string&, long long n) { return jobs = int(n), GO_ON; }},
      timeout_option(o.timeout_seconds, "a call into the module that has not returned after S\nseconds has hung"),
      {.flag = "--allow", .value = "ID",
       .help = "waive the findings of kind ID: they show as warnings\n"
               "(\"waived ID: ...\"), and a check whose every failing\n"
               "finding is waived warns instead of failing; the summary\n"
               "counts them. May be given more than once",
       .take = [&](const std::string& v, long long) {
         const FindingKind* k = nullptr;
         if (int code = finding("--allow", v, k); code != GO_ON) return code;
         return allowed.insert(k->id), GO_ON;
       }},
      switch_option("--json", as_json,
                    "write the results as one JSON document instead:\n"
                    "{\"gaugebench\": VERSION, \"results\": [{\"module\", \"check\",\n"
                    "\"verdict\": \"pass\"|\"warn\"|\"fail\"|\"not run\", \"causes\":\n"
                    "[{\"id\": \"GB012\" (null for a check not run), \"text\"}],\n"
                    "\"warnings\": [{\"id\", \"text\", \"waived\": true|false}], \"seed\",\n"
                    "\"source\": \"file\"|\"run time\"|\"file and run time\",\n"
                    "\"repro\"?: {\"path\", \"steps\", \"shrunk_from\", \"runs\",\n"
                    "\"seconds\", \"bounded\"} or {\"not_written\": why}}],\n"
                    "\"summary\": {\"checks\", \"passed\", \"warned\", \"failed\",\n"
                    "\"not_run\", \"waived\": {ID: count}}}"),
      text_option("--junit", "FILE", junit_path,
                  "also write the results as JUnit XML to FILE, for CI: a\n"
                  "testsuite a module, a testcase a check; a failure's type\n"
                  "is its first finding's ID, a check not run is skipped, one\n"
                  "the bench itself could not run an error"),
      switch_option("--list", list, "list the checks (after --check and --skip) and exit"),
      {.flag = "--list-findings", .help = "list every finding's ID, name and summary, and exit",
       .take = [](const std::string&, long long) { return list_findings(), 0; }},
      {.flag = "--explain", .value = "ID",
       .help = "say what finding ID means and how to fix it (all: every\none), and exit",
       .take = [&](const std::string& v, long long) {
         const FindingKind* k = nullptr;
         if (int code = finding("--explain", v, k); code != GO_ON) return code;
         return explain(k), 0;
       }},
  };
  // The list of checks is printed from all_checks(), so a new check shows up in the help by
  // itself.
  auto help = [&] {
    std::fputs(filled_help(CHECK_HELP, options, 20).c_str(), stdout);
    for (const Check& c : all_checks()) say(stdout, "  %-12s %s\n", c.name, c.what);
  };
  auto given = [&](const std::string& a) { return modules.push_back(a), GO_ON; };
  if (int code = parse_options("check", options, argc, argv, given, help); code != GO_ON) return code;
  // The checks keep the order of all_checks(), whatever the order of the patterns. Without --check
  // every one is in, and a --skip that fits wins over a --check that does.
  std::vector<const Check*> checks;
  for (const Check& c : all_checks()) {
    bool in = only.empty(), out = false;
    for (const std::string& p : only) in |= matches(p.c_str(), c.name);
    for (const std::string& p : skip) out |= matches(p.c_str(), c.name);
    if (in && !out) checks.push_back(&c);
  }
  // Handled after parsing, so patterns given after --list count too, and no MODULE is needed.
  if (list) {
    for (const Check* c : checks) say(stdout, "%s\n", c->name);
    return 0;
  }
  if (modules.empty()) return usage("needs at least one MODULE");
  if (checks.empty()) return usage("--check and --skip leave no check to run");
  // A report that cannot be written is said before any check runs; it is
  // written, as every file the bench writes, through no link.
  std::string junit_error;
  bool junit = !junit_path.empty();
  // Writes an empty file as the trial, so a report from an earlier run at that path is gone from
  // here on.
  if (junit && !modfile::write_file(junit_path, std::string(), junit_error)) {
    say(stderr, "gaugebench check: the JUnit report: %s; give --junit a file in a folder that exists and may be "
                "written\n", junit_error.c_str());
    return 2;
  }
  std::vector<JunitSuite> suites;
  std::map<FindingId, int> waived;
  // Progress goes to stderr and ends in a carriage return, so the next text overwrites it; with
  // --json it is left out.
  bool progress = on_terminal() && !as_json;
  int total = 0, failed = 0, warned = 0, not_run = 0, bench_failed = 0;
  json results = json::array();
  // One result as it is said: counted, and written as a line or as JSON.
  auto show = [&](const std::string& module, size_t index, Result r) {
    const Check* c = checks[index];
    waive(r, allowed);
    for (const Found& f : r.waived) ++waived[f.id];
    if (junit) {
      // Index 0 opens the module's suite and later indexes add to the last one, so results of two
      // modules must not be mixed.
      if (index == 0) suites.push_back({module, {}});
      using O = JunitCase::Outcome;
      // A warning counts as passed in JUnit; its findings go along as text. The test of
      // bench_failed has to precede that of not_run, since such a result has both.
      JunitCase t{c->name, r.verdict == Verdict::fail ? O::failed : r.bench_failed ? O::error
                           : r.verdict == Verdict::not_run ? O::skipped : O::passed, r.causes, {}, r.seconds};
      for (const Found& f : r.waived) t.said.push_back("waived " + finding_id(f.id) + ": " + f.text);
      for (const Found& f : r.warnings) t.said.push_back("warning " + finding_id(f.id) + ": " + f.text);
      suites.back().cases.push_back(std::move(t));
    }
    ++total;
    failed += r.verdict == Verdict::fail;
    warned += r.verdict == Verdict::warn;
    not_run += r.verdict == Verdict::not_run;
    // These are also in not_run, so they must not be taken off a second time when the passed
    // checks are worked out.
    bench_failed += r.bench_failed;
    if (as_json) {
      // Waived findings and plain warnings share one array, waived first, and the "waived" key
      // tells them apart.
      json warnings = findings_json(r.waived, "y");
      for (const json& w : findings_json(r.warnings, "n")) warnings.push_back(w);
      results.push_back({{"module", module}, {"check", c->name}, {"verdict", verdict_name(r.verdict)},
                         {"causes", findings_json(r.causes)}, {"warnings", warnings}, {"seed", o.seed},
                         {"source", source_words(r)}});
      if (!r.repro.is_null()) results.back()["repro"] = r.repro;
    } else if (r.unreadable) {
      // Unreadable: one line for the module, not one a check.
      if (index == 0) say(stdout, "  NOT RUN every check: %s\n", r.causes[0].text.substr(9).c_str());
    } else if (!(only_failed && r.verdict == Verdict::pass)) {
      // --only-failed hides passes in the text alone: they are counted above, and the JSON holds
      // them still.
      const char* word = r.verdict == Verdict::pass ? "PASS" : r.verdict == Verdict::warn ? "WARN"
                         : r.verdict == Verdict::fail ? "FAIL" : "NOT RUN";
      say(stdout, "  %s %s\n", word, c->name);
      for (const Found& f : r.causes)
        say(stdout, "       %s%s%s\n", finding_id(f.id).c_str(), f.id == FindingId::none ? "" : " ", f.text.c_str());
      for (const Found& f : r.waived) say(stdout, "       waived %s: %s\n", finding_id(f.id).c_str(), f.text.c_str());
      for (const Found& f : r.warnings) say(stdout, "       warning %s: %s\n", finding_id(f.id).c_str(), f.text.c_str());
      if (!r.repro_line.empty()) say(stdout, "       %s\n", r.repro_line.c_str());
    }
    // Brings each result out at once, even when stdout is a pipe or a file and would be buffered.
    std::fflush(stdout);
  };
  // Here each check is shown as soon as it ends; the other branch can show a module only when it
  // is complete.
  if (jobs == 1 || modules.size() == 1) {
    for (const std::string& module : modules) {
      if (!as_json) say(stdout, "%s\n", module.c_str());
      // checks[0] exists, as an empty selection was refused above.
      if (progress) say(stderr, "  ... %s\r", checks[0]->name);
      check_module(module, checks, o, ro, [&](size_t index, const Result& r) {
        if (progress) say(stderr, "%*s\r", 40, "");
        show(module, index, r);
        if (progress && index + 1 < checks.size()) say(stderr, "  ... %s\r", checks[index + 1]->name);
      });
    }
  } else {
    // Up to `jobs` modules at once, each in its own child (and sandbox);
    // said in the order given, each module once it and those before it
    // are done.
    std::vector<std::vector<Result>> done(modules.size());
    std::vector<char> finished(modules.size(), 0);
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // No more threads than modules: 8 jobs for 3 modules start 3.
    for (int w = 0; w < std::min<int>(jobs, int(modules.size())); ++w)
      workers.emplace_back([&] {
        // The atomic increment gives each index to one worker; a worker ends when it draws one
        // past the last module.
        for (size_t i; (i = next++) < modules.size();) {
          std::vector<Result> r = check_module(modules[i], checks, o, ro, [](size_t, const Result&) {});
          // The lock is held only to store the results, not while the checks run, or the modules
          // would take turns.
          std::lock_guard<std::mutex> hold(lock);
          done[i] = std::move(r);
          finished[i] = 1;
          changed.notify_all();
        }
      });
    for (size_t i = 0; i < modules.size(); ++i) {
      if (progress) say(stderr, "  ... %zu of %zu modules\r", i, modules.size());
      std::unique_lock<std::mutex> hold(lock);
      // The condition is tested before waiting and after each wake, so a module that finished
      // earlier, or a wake for another one, does no harm.
      changed.wait(hold, [&] { return finished[i] != 0; });
      hold.unlock();
      if (progress) say(stderr, "%*s\r", 40, "");
      if (!as_json) say(stdout, "%s\n", modules[i].c_str());
      // Read without the lock, since `finished` was set after the slot was filled and no worker
      // writes to it again.
      for (size_t k = 0; k < done[i].size(); ++k) show(modules[i], k, done[i][k]);
    }
    // The workers use locals of this block by reference and a std::thread must be joined before it
    // is destroyed.
    for (std::thread& t : workers) t.join();
  }
  json waived_json = json::object();
  std::string waived_words;
  // Kinds come in the map's order and are counted by finding, not by check; two kinds give "
  // (waived: GB012 x2, GB040 x1)".
  for (const auto& [id, n] : waived) {
    waived_json[finding_id(id)] = n;
    waived_words += (waived_words.empty() ? " (waived: " : ", ") + finding_id(id) + " x" + std::to_string(n);
  }
  if (!waived_words.empty()) waived_words += ")";
  if (as_json) {
    json doc = {{"gaugebench", GAUGEBENCH_VERSION},
                {"results", results},
                {"limits", limits_json()},
                {"summary", {{"checks", total}, {"passed", total - failed - warned - not_run}, {"warned", warned},
                             {"failed", failed}, {"not_run", not_run}, {"waived", waived_json}}}};
    // Module paths and finding texts may hold bytes that are not UTF-8; the replace handler puts a
    // substitute character there, where dump() would otherwise throw.
    std::printf("%s\n", doc.dump(2, ' ', false, json::error_handler_t::replace).c_str());
  } else {
    // What is not failed, warned or not run has passed: of 12 checks with 1, 2 and 3 of those, 6.
    say(stdout, "%d checks, %d passed, %d failed", total, total - failed - warned - not_run, failed);
    if (warned) say(stdout, ", %d warned", warned);
    if (not_run) say(stdout, ", %d not run", not_run);
    say(stdout, "%s\n", waived_words.c_str());
  }
  if (junit) {
    // The real report takes the place of the empty one. If that fails, its exit code goes before
    // those of the checks, even failed ones.
    if (!modfile::write_file(junit_path, junit_xml(suites), junit_error)) {
      say(stderr, "gaugebench check: the JUnit report: %s\n", junit_error.c_str());
      return EXIT_BENCH_FAILED;
    }
  }
  if (bench_failed && !failed)
    say(stderr, "gaugebench check: %d check%s could not be run by the bench itself; the modules are not to "
                         "blame\n", bench_failed, bench_failed == 1 ? "" : "s");
  // A failed check outranks the bench's own failures, and those outrank other checks not run: 1
  // failed and 2 the bench could not run give 1.
  return failed ? 1 : bench_failed ? EXIT_BENCH_FAILED : not_run ? 1 : 0;
}

}  // namespace bench
