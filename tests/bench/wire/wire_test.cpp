// The typed replies: what the child writes reads back the same, and a
// reply that does not fit its shape is refused with what is wrong.
#include "wire/replies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using bench::wire::json;
namespace wire = bench::wire;

// Stands in for the bench's catalogue with just two known finding IDs. The cases below lean on
// this: a cause with GB012 is accepted, and one with GB999 is refused although its shape is right.
const wire::Reading READING{[](const std::string& id) { return id == "GB012" || id == "GB030"; }};

// Writes `v`, reads it back and writes that again: the same JSON both times.
template <class T>
void round_trip(const T& v) {
  // Both sides are compared as dumped text, so T needs no equality operator, and a NaN, which
  // never equals itself, can still be checked.
  json first = v;
  T back;
  // An empty string from from_json means the reply was accepted; otherwise it is the fault in
  // words. A failed ASSERT here leaves only round_trip, so the calling test goes on to its next
  // reply.
  ASSERT_EQ(wire::from_json(first, back, READING), "") << first.dump();
  EXPECT_EQ(json(back).dump(), first.dump());
}

TEST(Wire, EveryReplyReadsBackAsWritten) {
  wire::StateReply state;
  state.name = "lamp";
  state.version = 800;
  state.registered = true;
  state.faults = {{"crashed: access violation", 1}};
  state.elements = {{8192, "icon", -1, true, 1, 2, 30, 40}};
  // The second area leaves its last two members empty, so a record without them has to survive the
  // trip as well as the full one before it.
  state.areas = {{0, 1, 2, 3, 4, 0x401000, 5, 0x1000, "left right"}, {1, 0, 0, 9, 9, 0, 1, {}, {}}};
  const double inf = std::numeric_limits<double>::infinity();
  // JSON has no number for NaN or infinity, so these values need another form on the wire. The
  // table of refusals further down accepts the text "nan" as a value and refuses "many".
  state.variables = {{163, {-2500.0}}, {1, {std::nan("")}}, {2, {inf}}};
  state.boundaries = {{163, {-1.5}, {-inf}}};
  state.named = {{"door", 1}};
  round_trip(state);

  wire::CheckReply check;
  check.check = "lifecycle";
  check.verdict = "fail";
  check.causes = {{"GB012", "why"}};
  check.warnings = {{"GB030", "careful"}};
  check.seed = 7;
  check.fault = "crashed";
  check.tainted = true;
  round_trip(check);

  wire::StepsReply steps;
  steps.failures = {{3, "image 8192 has state 0, expected -1"}};
  // The trace is itself JSON text held in a JSON string, so its quotes and its closing newline
  // must come through escaping unchanged.
  steps.trace = std::string("{\"line\":3}\n");
  round_trip(steps);

  wire::CallsReply calls;
  wire::Call call;
  call.routine = "gauge_update";
  call.args = {1, -2};
  call.line = 4;
  wire::Call sound;
  // One list carries both sorts of entry: the first call has a routine, arguments and a line, this
  // one has only its sound set.
  sound.sound = wire::Sound{"click", "play", true};
  calls.calls = {call, sound};
  calls.omitted = 3;
  round_trip(calls);

  wire::OpenReply open;
  open.error = "not a module";
  round_trip(open);
  // These aggregates are filled by position, so reordering the members of CloseReply would change
  // what is tested here or stop it compiling.
  round_trip(wire::CloseReply{{{"at unload: x", 2}}, {}, false});
  round_trip(wire::ReadyReply{true});
  round_trip(wire::TraceReply{});
}

// Absent fields are no fault: an answer says what it has.
TEST(Wire, AMissingFieldOfAReplyIsItsDefault) {
  wire::CheckReply r;
  ASSERT_EQ(wire::from_json(json::parse(R"({"check":"exports","error":"bad"})"), r, READING), "");
  EXPECT_EQ(r.check, "exports");
  EXPECT_EQ(r.error, "bad");
  // An absent verdict tests false, which keeps a reply that gave no verdict apart from one that
  // said "fail".
  EXPECT_FALSE(r.verdict);
  EXPECT_TRUE(r.causes.empty());
  EXPECT_FALSE(r.tainted);
}

// Each reader below parses the text into a fresh reply and returns only the fault, so no case sees
// fields left by another. All five share one signature, which lets a single table mix reply types.
// Faults are compared whole: changing a message's wording means changing its rows here.
TEST(Wire, AReplyOfAnotherShapeIsRefusedWithWhatIsWrong) {
  auto state = [](const std::string& text) {
    wire::StateReply r;
    return wire::from_json(json::parse(text), r, READING);
  };
  auto check = [](const std::string& text) {
    wire::CheckReply r;
    return wire::from_json(json::parse(text), r, READING);
  };
  auto steps = [](const std::string& text) {
    wire::StepsReply r;
    return wire::from_json(json::parse(text), r, READING);
  };
  auto calls = [](const std::string& text) {
    wire::CallsReply r;
    return wire::from_json(json::parse(text), r, READING);
  };
  // Events go through read_event, which takes no READING. A width of -1 gets the same fault as one
  // of 8192, so the words "past the 4096 pixels" cover negative sizes too.
  auto event = [](const std::string& text) {
    wire::FrameHead h;
    return wire::read_event(json::parse(text), h);
  };
  // One character over the limit, so the case fails if the bound is checked even one too loosely.
  const std::string long_text(wire::MAX_REPLY_TEXT + 1, 'x');
  // An empty `fault` marks text that must be accepted. Such rows sit beside near-identical refused
  // ones, to show that the named detail alone causes the refusal.
  struct Case {
    std::function<std::string(const std::string&)> read;
    std::string text;
    std::string fault;
  } cases[] = {
      {state, "[]", "the record is no JSON object"},
      {state, R"({"name":5})", "name is not a text within the bench's limits"},
      {state, R"({"name":")" + long_text + R"("})", "name is not a text within the bench's limits"},
      {state, R"({"version":1.5})", "version is not a whole number within the bench's limits"},
      {state, R"({"registered":1})", "registered is not true or false within the bench's limits"},
      {state, R"({"faults":[1]})", "faults is not a list of records within the bench's limits"},
      {state, R"({"faults":[{"text":"x"}]})", "faults has a record without its kind"},
      {state, R"({"elements":[5]})", "elements is not a list of records within the bench's limits"},
      {state, R"({"elements":[{"image":1}]})", "elements has a record without its kind"},
      {state, R"({"variables":[{"id":1,"value":"many"}]})", "variables has a value that is not a number"},
      {state, R"({"variables":[{"id":1,"value":"nan"}]})", ""},
      {state, R"({"areas":[{"index":0,"x":0,"y":0,"width":1,"height":1,"handler":0,"event_mask":1,"events":2}]})",
       "areas has a events that is not a text"},
      // The first field the reply lists that does not fit is named.
      {state, R"({"name":1,"faults":2})", "faults is not a list of records within the bench's limits"},
      {check, R"({"verdict":5,"causes":[]})", "verdict is not a text within the bench's limits"},
      {check, R"({"causes":[{"id":"GB999","text":"x"}]})",
       "causes is not a list of findings, each an ID of the bench's catalogue and a text within the bench's limits"},
      {check, R"({"causes":[{"id":"GB012","text":"x","more":1}]})",
       "causes is not a list of findings, each an ID of the bench's catalogue and a text within the bench's limits"},
      {check, R"({"causes":["x"]})",
       "causes is not a list of findings, each an ID of the bench's catalogue and a text within the bench's limits"},
      {check, R"({"causes":[{"id":"GB012","text":"x"}]})", ""},
      {steps, R"({"failures":["a:1: x"]})", "failures is not a list of records within the bench's limits"},
      {steps, R"({"failures":[{"line":1}]})", "failures has a record without its text"},
      {steps, R"({"failures":[{"line":"1","text":"x"}]})", "failures has a line that is not a whole number"},
      {calls, R"({"calls":[{"args":[1,"2"]}]})", "calls has a args that is not a list of whole numbers"},
      {calls, R"({"calls":[{"sound":{"loop":"yes"}}]})", "calls has a sound that is not a record"},
      {event, R"({"width":8192,"height":1})", "a frame's width is past the 4096 pixels the bench takes"},
      {event, R"({"width":-1,"height":1})", "a frame's width is past the 4096 pixels the bench takes"},
      {event, R"({"frame":3})", "frame is not a text within the bench's limits"},
      {event, R"({"width":2,"height":2,"format":"rgba","line":1,"frame":"lit"})", ""},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the cut to 200 characters keeps the
  // over-long name from flooding the failure output.
  for (const Case& c : cases) EXPECT_EQ(c.read(c.text), c.fault) << c.text.substr(0, 200);
}

// A list longer than the bench takes is refused before it is kept.
TEST(Wire, AListPastItsLimitIsRefused) {
  json faults = json::array();
  // The `<=` makes MAX_REPLY_ITEMS + 1 records. Each is well formed, with both text and kind, so
  // only their number can be at fault.
  for (size_t i = 0; i <= wire::MAX_REPLY_ITEMS; ++i) faults.push_back({{"text", "f"}, {"kind", 1}});
  wire::OpenReply r;
  // The words are the same as for a value that is no list at all, so the message does not tell a
  // reader which of the two happened.
  EXPECT_EQ(wire::from_json(json{{"faults", faults}}, r, READING),
            "faults is not a list of records within the bench's limits");
}

}  // namespace
