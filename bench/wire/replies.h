// The child's answer to each request (protocol.h), typed, each with the
// one list of its fields that writes it, checks it and reads it
// (reply_shape.h). Every reply may say "faults": the host faults, each
// naming the routine and cause, met since the previous reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "wire/reply_shape.h"

namespace bench::wire {

// An expect step that did not hold: the number of its line and what failed.
struct Failure {
  int64_t line = 0;
  std::string text;
};
inline auto fields(const Failure*) { return std::tuple{field("line", &Failure::line), field("text", &Failure::text)}; }

// A host fault: its words, naming the routine and cause, and its kind
// (a host::FaultKind), for a driver to tell one from another.
struct Fault {
  std::string text;
  int64_t kind = 0;
};
inline auto fields(const Fault*) { return std::tuple{field("text", &Fault::text), field("kind", &Fault::kind)}; }

// The first reply of a child, before any request: it has started.
struct ReadyReply {
  bool ready = false;
};
inline auto fields(const ReadyReply*) { return std::tuple{field("ready", &ReadyReply::ready)}; }

// open: the module loaded and installed, or `error` when it does not load.
// `trace` (trace on): JSON lines as run --trace writes them. `tainted`: the
// host can run nothing more, and the child ends after this reply.
struct OpenReply {
  std::vector<Fault> faults;
  std::optional<std::string> trace;
  std::optional<std::string> error;
  bool tainted = false;
};
inline auto fields(const OpenReply*) {
  return std::tuple{field("faults", &OpenReply::faults), field("trace", &OpenReply::trace, MAX_REPLY_TRACE),
                    field("error", &OpenReply::error), field("tainted", &OpenReply::tainted)};
}

// close: killed and unloaded; faults at unload read "at unload: ...".
struct CloseReply {
  std::vector<Fault> faults;
  std::optional<std::string> trace;
  bool tainted = false;
};
inline auto fields(const CloseReply*) {
  return std::tuple{field("faults", &CloseReply::faults), field("trace", &CloseReply::trace, MAX_REPLY_TRACE),
                    field("tainted", &CloseReply::tainted)};
}

// A scenario step line, or a batch of them (steps): the expect steps that
// failed, or `error` for a bad line or a module not open.
struct StepsReply {
  std::vector<Fault> faults;
  std::vector<Failure> failures;
  std::optional<std::string> trace;
  std::optional<std::string> error;
};
inline auto fields(const StepsReply*) {
  return std::tuple{field("faults", &StepsReply::faults), field("failures", &StepsReply::failures),
                    field("trace", &StepsReply::trace, MAX_REPLY_TRACE), field("error", &StepsReply::error)};
}

// draw: the frame the host would draw now comes as an event before it.
struct DrawReply {
  std::vector<Fault> faults;
  std::optional<std::string> trace;
  std::optional<std::string> error;
};
inline auto fields(const DrawReply*) {
  return std::tuple{field("faults", &DrawReply::faults), field("trace", &DrawReply::trace, MAX_REPLY_TRACE),
                    field("error", &DrawReply::error)};
}

struct Element {
  int64_t image = 0;
  std::string kind;  // "icon" or "static"
  int64_t state = 0;
  bool hidden = false;
  int64_t x = 0, y = 0, width = 0, height = 0;
};
inline auto fields(const Element*) {
  return std::tuple{field("image", &Element::image), field("kind", &Element::kind),   field("state", &Element::state),
                    field("hidden", &Element::hidden), field("x", &Element::x),         field("y", &Element::y),
                    field("width", &Element::width),   field("height", &Element::height)};
}
// A click area; `handler_offset` when the handler lies in the module,
// `events` the names a click step takes for its event mask.
struct Area {
  int64_t index = 0, x = 0, y = 0, width = 0, height = 0, handler = 0, event_mask = 0;
  std::optional<int64_t> handler_offset;
  std::optional<std::string> events;
};
inline auto fields(const Area*) {
  return std::tuple{field("index", &Area::index),   field("x", &Area::x),
                    field("y", &Area::y),           field("width", &Area::width),
                    field("height", &Area::height), field("handler", &Area::handler),
                    field("event_mask", &Area::event_mask), field("handler_offset", &Area::handler_offset),
                    field("events", &Area::events)};
}
struct Variable {
  int64_t id = 0;
  Value value;
};
inline auto fields(const Variable*) { return std::tuple{field("id", &Variable::id), field("value", &Variable::value)}; }
// Where an icon's state flips as `variable` goes from `below` to `above`.
struct Boundary {
  int64_t variable = 0;
  Value below, above;
};
inline auto fields(const Boundary*) {
  return std::tuple{field("variable", &Boundary::variable), field("below", &Boundary::below),
                    field("above", &Boundary::above)};
}
struct NamedValue {
  std::string name;
  int64_t value = 0;
};
inline auto fields(const NamedValue*) {
  return std::tuple{field("name", &NamedValue::name), field("value", &NamedValue::value)};
}

// state: the gauge as the host holds it now.
struct StateReply {
  std::vector<Fault> faults;
  std::optional<std::string> error;
  std::string name;
  int64_t version = 0;
  bool registered = false;
  std::vector<Element> elements;
  std::vector<Area> areas;
  std::vector<Variable> variables;  // those the gauge uses
  std::vector<NamedValue> named;
  std::vector<Boundary> boundaries;
};
inline auto fields(const StateReply*) {
  return std::tuple{field("faults", &StateReply::faults),         field("error", &StateReply::error),
                    field("name", &StateReply::name),             field("version", &StateReply::version),
                    field("registered", &StateReply::registered), field("elements", &StateReply::elements),
                    field("areas", &StateReply::areas),           field("variables", &StateReply::variables),
                    field("named", &StateReply::named),           field("boundaries", &StateReply::boundaries)};
}

// A sound the module played or stopped.
struct Sound {
  std::optional<std::string> resource;
  std::optional<std::string> action;  // "play" or "stop"
  std::optional<bool> loop;
};
inline auto fields(const Sound*) {
  return std::tuple{field("resource", &Sound::resource), field("action", &Sound::action), field("loop", &Sound::loop)};
}
// One record of the call log, as run --trace writes it: a host call (`op`
// or `routine`, its `args` and the host's `words`), a key event (`key`,
// `parameter`), a write to a named variable (`named`, `value`, `by`) or a
// sound; `line` the batch line that caused it.
struct Call {
  std::optional<std::string> op, routine;
  std::optional<std::vector<int64_t>> args;
  std::optional<int64_t> key, parameter;
  std::optional<std::string> named;
  std::optional<int64_t> value;
  std::optional<std::string> by, words;
  std::optional<int64_t> line;
  std::optional<Sound> sound;
};
inline auto fields(const Call*) {
  return std::tuple{field("op", &Call::op),         field("routine", &Call::routine), field("args", &Call::args),
                    field("key", &Call::key),       field("parameter", &Call::parameter),
                    field("named", &Call::named),   field("value", &Call::value),     field("by", &Call::by),
                    field("words", &Call::words),   field("line", &Call::line),       field("sound", &Call::sound)};
}

// calls: the host calls, key events and module writes since the last
// "calls"; `omitted` past the most one reply keeps.
struct CallsReply {
  std::vector<Fault> faults;
  std::optional<std::string> error;
  std::vector<Call> calls;
  int64_t omitted = 0;
};
inline auto fields(const CallsReply*) {
  return std::tuple{field("faults", &CallsReply::faults), field("error", &CallsReply::error),
                    field("calls", &CallsReply::calls), field("omitted", &CallsReply::omitted)};
}

// What a lifecycle or random check reached, with the trace on: the lines
// of its calls that a coverage counts, as run --trace writes them (each
// once, but the set steps, whose order makes the moves), the points where
// its probes found an icon to flip, and the click areas once installed.
struct CheckReach {
  std::string trace;
  std::vector<Boundary> boundaries;
  std::vector<Area> areas;
};
inline auto fields(const CheckReach*) {
  return std::tuple{field("trace", &CheckReach::trace, MAX_REPLY_TRACE),
                    field("boundaries", &CheckReach::boundaries), field("areas", &CheckReach::areas)};
}

// check NAME SEED STEPS: the check's verdict ("pass", "warn" or "fail")
// and findings; `error` for a bad request, `bench_error` when the bench's
// own part failed, `load_error` when the module did not load, `fault` the
// host fault a recorded run ended on, `reached` what it reached (CheckReach).
struct CheckReply {
  std::vector<Finding> causes;
  std::vector<Finding> warnings;
  std::optional<std::string> error;
  std::optional<std::string> bench_error;
  std::optional<std::string> load_error;
  std::optional<std::string> verdict;
  std::string check;
  std::optional<int64_t> seed;
  bool tainted = false;
  std::optional<std::string> fault;
  std::optional<CheckReach> reached;
};
inline auto fields(const CheckReply*) {
  return std::tuple{field("causes", &CheckReply::causes),   field("warnings", &CheckReply::warnings),
                    field("error", &CheckReply::error),     field("bench_error", &CheckReply::bench_error),
                    field("load_error", &CheckReply::load_error), field("verdict", &CheckReply::verdict),
                    field("check", &CheckReply::check),     field("seed", &CheckReply::seed),
                    field("tainted", &CheckReply::tainted), field("fault", &CheckReply::fault),
                    field("reached", &CheckReply::reached)};
}

// trace on|off, skip and quit say nothing.
struct TraceReply {};
inline auto fields(const TraceReply*) { return std::tuple{}; }
struct SkipReply {};
inline auto fields(const SkipReply*) { return std::tuple{}; }
struct QuitReply {};
inline auto fields(const QuitReply*) { return std::tuple{}; }

// The head of an event, which comes before the reply: a frame, its
// `width` x `height` pixels in the data record after it, "format" "rgba"
// (4 bytes a pixel, red, green, blue, alpha 255, rows top-down); `frame`
// the label of its step and `line` its line, or `expect_frame` the file
// of the expect frame step it is for.
struct FrameHead {
  std::optional<int64_t> width, height, line;
  std::optional<std::string> frame, expect_frame, format;
};
inline auto fields(const FrameHead*) {
  return std::tuple{field("width", &FrameHead::width),   field("height", &FrameHead::height),
                    field("line", &FrameHead::line),     field("frame", &FrameHead::frame),
                    field("expect_frame", &FrameHead::expect_frame), field("format", &FrameHead::format)};
}
// The same as from_json, and a frame's sides within the bench's bound.
std::string read_event(const json& j, FrameHead& out);

}  // namespace bench::wire
