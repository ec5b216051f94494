// Scenario steps on the gauge hosted here, and what an expect step finds.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "child/step_runner.h"

namespace bench {
namespace {

// Applies scenario steps to the gauge hosted in this process and says in words how an expect step
// differs from what the gauge did; an empty string means there is nothing to report. Sounds are
// judged apart from the other expectations, because they are gathered over the steps before the
// expect, in a window the hosted gauge keeps. Steps must therefore be applied in scenario order.
// Long runs of updates hand their calls to the trace and empty the host's log as they go, and what
// remains is traced under the step's line at its end.
std::optional<host::ElementView> element(host::Host& h, uint32_t id) {
  for (const host::ElementView& v : h.elements())
    if (v.element->image_id == id) return v;
  return std::nullopt;
}

// Checking is not passive: STATE and HIDDEN evaluate the icon and PIXEL draws a frame, so an
// expect step can add calls of its own, which apply then flushes under that step's line.
std::string expectation_failure(HostedGauge& s, const Step& step) {
  host::Host& h = s.host;
  // A host sends a version-800 gauge the evaluate service before every
  // evaluation of its icons; a drawn frame does so itself.
  if ((step.expect == Step::STATE || step.expect == Step::HIDDEN) && h.version_800()) h.service(host::SERVICE_EVALUATE);
  switch (step.expect) {
    case Step::STATE: {
      std::optional<host::ElementView> v = element(h, step.image);
      if (!v) return "no element shows image " + std::to_string(step.image);
      int state = h.evaluate_icon(v->element);
      // Why, when the state routine gave no state a host draws as it is.
      std::string why = h.state_value_words().empty() ? "" : " (" + h.state_value_words() + ")";
      if (state != step.state)
        return "image " + std::to_string(step.image) + " has state " + std::to_string(state) + why + ", expected " +
               std::to_string(step.state);
      return "";
    }
    case Step::HIDDEN: {
      std::optional<host::ElementView> v = element(h, step.image);
      if (!v) return "no element shows image " + std::to_string(step.image);
      h.evaluate_icon(v->element);  // a state routine may set the bit
      // Read through the element pointer after the evaluation: v itself is a copy made before it,
      // so its own hidden member could be out of date here.
      bool hidden = (v->element->image_flags & HIDE_ELEMENT) != 0;
      if (hidden != step.hidden)
        return "image " + std::to_string(step.image) + (hidden ? " is hidden" : " is shown") + ", expected " +
               (step.hidden ? "hidden" : "shown");
      return "";
    }
    case Step::KEY: {
      // Counts over the whole list of key events the host holds, with no window as sounds have.
      // The count must match exactly, so 0 times asks that the event is not in the list. The
      // parameter is compared as 32 unsigned bits: -1 in a step matches 4294967295.
      long long n = 0;
      for (const host::KeyEvent& k : h.key_events())
        n += k.event == step.event && k.parameter == uint32_t(step.parameter);
      if (n != step.times)
        return "key event " + std::to_string(step.event) + " with parameter " + std::to_string(step.parameter) +
               " came " + std::to_string(n) + " times, expected " + std::to_string(step.times);
      return "";
    }
    case Step::NAMED_VALUE: {
      if (!h.has_named(step.name)) return "no named variable '" + step.name + "'";
      int32_t v = h.named(step.name);
      if (v != step.named_value)
        return "'" + step.name + "' holds " + std::to_string(v) + ", expected " + std::to_string(step.named_value);
      return "";
    }
    case Step::PIXEL: {
      const host::Frame& f = s.draw();
      if (step.x >= f.width || step.y >= f.height)
        return "pixel " + std::to_string(step.x) + "," + std::to_string(step.y) + " lies outside the " +
               std::to_string(f.width) + " x " + std::to_string(f.height) + " frame";
      if (f.pixel(step.x, step.y) != step.colour) {
        // Large enough for the widest values: 22 fixed characters, two coordinates of up to 11 and
        // two colours of up to 8 digits make 60, and the closing zero.
        char msg[96];
        std::snprintf(msg, sizeof msg, "pixel %d,%d is %06x, expected %06x", step.x, step.y, f.pixel(step.x, step.y),
                      step.colour);
        return msg;
      }
      return "";
    }
    case Step::FRAME_FILE: return "";  // the parent's to compare (on_expected_frame)
    case Step::SOUND:
    case Step::SILENCE: return "";  // the runner's, which hears the steps (sound_failure)
  }
  return "";
}

}  // namespace

// Keeps a reference to the gauge and the bare trace pointer in the options, so both must outlive
// the runner.
StepRunner::StepRunner(HostedGauge& s, RunOptions o)
    : s_(s), o_(std::move(o)) {}

// Takes whatever was logged since the last flush, so it has to run before the next step is
// applied, or those calls fall under that step's line.
void StepRunner::trace_outside(const std::string& tag) {
  if (o_.trace) o_.trace->flush(s_, tag);
}

std::string StepRunner::sound_failure(const Step& step) {
  SoundWindow& w = s_.sound_window;
  // Moves the mark w.seen on as it reads, so each action enters the window once. A second expect
  // in a row finds little or nothing new, but still judges the sounds kept in w.heard.
  std::vector<SoundAction> now = s_.sounds.actions_since(w.seen);
  w.heard.insert(w.heard.end(), now.begin(), now.end());
  w.expected = true;
  auto same_name = [](const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal reads b as far as a reaches. The cast matters
    // too: toupper is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::toupper(uint8_t(x)) == std::toupper(uint8_t(y));
           });
  };
  // Each sound once, with how many times it was played (or stopped).
  std::vector<std::pair<std::string, long long>> kinds;
  long long matching = 0, played = 0;
  for (const SoundAction& a : w.heard) {
    bool stop = a.kind == SoundAction::stop;
    // Looped sounds count as played, stops do not, so a gauge that only stops a sound still passes
    // an expect silence.
    played += !stop;
    if (step.expect == Step::SOUND && same_name(a.resource, step.name) && stop == step.stopped) ++matching;
    std::string one = (stop ? "stopped " : "played ") + (a.resource.empty() ? "a sound from no resource" : a.resource);
    // A linear search over a vector keeps the kinds in the order they were first heard. Heard A,
    // B, A gives "played A" with 2, then "played B" with 1.
    auto k = std::find_if(kinds.begin(), kinds.end(), [&](const auto& p) { return p.first == one; });
    if (k == kinds.end())
      kinds.push_back({one, 1});
    else
      ++k->second;
  }
  std::string heard;
  for (const auto& [one, n] : kinds)
    heard += (heard.empty() ? "" : ", ") + one + (step.times >= 0 || step.expect == Step::SILENCE
                                                      ? " " + std::to_string(n) + (n == 1 ? " time" : " times")
                                                      : "");
  const std::string gauge = "; the gauge " + (heard.empty() ? std::string("made no sound") : heard);
  if (step.expect == Step::SILENCE)
    return played == 0 ? "" : "a sound was played in the steps since the last expect sound or silence" + gauge;
  // A negative times means no count was asked, and one match is enough. Otherwise the number must
  // be exact: with times 2, three matches fail, and times 0 passes only without a match.
  if (step.times < 0 ? matching > 0 : matching == step.times) return "";
  if (step.times >= 0)
    return "sound " + step.name + " was played " + std::to_string(matching) + (matching == 1 ? " time" : " times") +
           " in the steps since the last expect sound or silence, expected " + std::to_string(step.times) + gauge;
  return "sound " + step.name + " was not " + (step.stopped ? "stopped" : "played") +
         " in the steps since the last expect sound" + gauge;
}

void StepRunner::repeat(const Step& step, const std::string& tag, const char* what, const std::function<void()>& once) {
  auto shown = std::chrono::steady_clock::now();
  for (long long i = 0; i < step.updates; ++i) {
    once();
    // True after passes 4096, 8192 and so on. The trace and the callback both need the log, so
    // clearing comes last. Of 10000 updates, the calls of the last 1808 are left for the flush at
    // the end of apply.
    if ((i & 4095) == 4095) {
      if (o_.trace) o_.trace->flush(s_, tag);
      if (o_.before_calls_cleared) o_.before_calls_cleared();
      s_.host.clear_calls();
    }
    // The time is looked at only every 1024 passes, to keep the clock out of the cost of each
    // update. A run that ends within 250 ms reports nothing.
    if (o_.progress && (i & 1023) == 1023 &&
        std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(250)) {
      shown = std::chrono::steady_clock::now();
      o_.progress("line " + std::to_string(step.line) + ": " + what + " " + std::to_string(i + 1) + " of " +
                      std::to_string(step.updates),
                  step.kind == Step::CLOCK ? wire::StepWords::clock_count : wire::StepWords::update_count);
    }
  }
}

std::string StepRunner::apply(const Step& step) {
  host::Host& h = s_.host;
  std::string tag = "\"line\":" + std::to_string(step.line);
  std::string failure;
  SoundWindow& w = s_.sound_window;
  // The first step after a sound expectation opens a new window. This happens before the step
  // acts, so its own sounds land in the new window, while any made since the last sound check,
  // such as by a pixel check's drawing, are dropped.
  if (step.kind != Step::EXPECT && w.expected) {
    // What came before this step was heard by the expect steps before it.
    s_.sounds.actions_since(w.seen);
    w.heard.clear();
    w.expected = false;
  }
  switch (step.kind) {
    case Step::SET:
      h.set_variable(step.variable, step.value);
      if (o_.trace) o_.trace->set(tag, step.variable, step.value);
      break;
    case Step::NAMED:
      h.named(step.name) = step.named_value;
      if (o_.trace) o_.trace->named(tag, step.name, step.named_value);
      break;
    case Step::CLICK: h.click(step.x, step.y, step.mouse_event); break;
    case Step::UPDATE: repeat(step, tag, "update", [&] { s_.update(); }); break;
    case Step::CLOCK:
      repeat(step, tag, "clock step", [&] {
        h.set_variable(1, h.variable(1) + 1);
        s_.update();
        s_.draw();
      });
      break;
    case Step::SERVICE: h.service(step.service); break;
    case Step::INSTALL: s_.install(); break;
    case Step::KILL: s_.kill(); break;
    case Step::RESET: h.reset(); break;
    case Step::EVALUATE: h.evaluate(); break;
    // Without a taker for the frame, nothing is drawn, so the gauge sees no draw from this step.
    case Step::FRAME:
      if (o_.on_frame) o_.on_frame(step, s_.draw());
      break;
    case Step::EXPECT: {
      // The verdict on a frame file does not come back from here: expectation_failure gives "" for
      // it.
      if (step.expect == Step::FRAME_FILE && o_.on_expected_frame) o_.on_expected_frame(step, s_.draw());
      std::string what = step.expect == Step::SOUND || step.expect == Step::SILENCE ? sound_failure(step) : expectation_failure(s_, step);
      failure = what;
      break;
    }
  }
  // Runs for a failed expect too. The name of a NAMED step goes along so that its write is not
  // also traced as one by the module.
  if (o_.trace) o_.trace->flush(s_, tag, step.kind == Step::NAMED ? step.name : "");
  return failure;
}

}  // namespace bench
