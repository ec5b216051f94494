// The session layer as a front end uses it: step lines, frames, state and
// calls from a module in a child process, and a child that ends itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "module_files.h"
#include "session/client.h"
#include "session/process.h"
#include "host/fault_words.h"
#include "host/wide_path.h"

namespace {

// The real bench, its path taken from the environment. Tests that need a child which breaks the
// protocol pass another program to the same client instead.
std::string bench_program() {
  return testing_support::environment("GAUGEBENCH");
}

std::string fixture(const char* name) {
  return testing_support::fixture_path(name);
}

// One child serves the whole test, and later parts read what earlier steps left behind. A further
// update step here would change the call count checked near the end.
TEST(ChildClient, StepsFramesStateAndCalls) {
  bench::ChildClient s(testing_support::module_path("thrustlamp"), 60, bench_program());
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  auto opened = s.open();
  ASSERT_TRUE(opened.finished) << opened.cause;
  EXPECT_FALSE(opened.body.error) << *opened.body.error;
  // The value goes in before the updates that act on it, and the expectation comes last. The
  // lamp's state 0 and the value -2500 are looked for again in the state reply below.
  for (const char* step : {"set 163 -2500", "update 2", "expect state 8192 0"}) {
    auto r = s.step(step);
    ASSERT_TRUE(r.finished) << step << ": " << r.cause;
    EXPECT_TRUE(r.body.failures.empty()) << step << ": " << bench::json(r.body).dump();
    EXPECT_TRUE(r.body.faults.empty()) << step << ": " << bench::json(r.body).dump();
  }
  // A failed expectation is still a finished reply: the failure sits in the body, and the child
  // goes on to serve the next step.
  auto r = s.step("expect state 8192 -1");
  ASSERT_TRUE(r.finished);
  ASSERT_EQ(r.body.failures.size(), 1u);
  EXPECT_EQ(r.body.failures[0].text, "image 8192 has state 0, expected -1");
  // A step the bench does not know also finishes, with its complaint in the body's error. An
  // absent error becomes empty text, so the search fails the test instead of reading a missing
  // value.
  r = s.step("wobble 3");
  ASSERT_TRUE(r.finished);
  EXPECT_NE(r.body.error.value_or("").find("unknown step 'wobble'"), std::string::npos) << bench::json(r.body).dump();

  r = s.step("frame lit");
  ASSERT_TRUE(r.finished) << r.cause;
  ASSERT_EQ(r.frames.size(), 1u);
  const bench::Packet& f = r.frames[0];
  EXPECT_EQ(f.head.frame, "lit");
  EXPECT_EQ(f.head.format, "rgba");
  // This asks only that both sizes are present, since they are dereferenced next.
  ASSERT_TRUE(f.head.width && f.head.height);
  int64_t w = *f.head.width, h = *f.head.height;
  EXPECT_GT(w, 0);
  // Four bytes a pixel with no padding between rows: a frame of 10 x 5 would carry 200 bytes.
  EXPECT_EQ(f.data.size(), size_t(w) * h * 4);

  auto state = s.state();
  ASSERT_TRUE(state.finished) << state.cause;
  const bench::wire::StateReply& st = state.body;
  EXPECT_EQ(st.version, 610);
  EXPECT_FALSE(st.name.empty());
  EXPECT_TRUE(st.registered);
  bool lamp = false;
  // Each element with image 8192 overwrites the result, so if there were several, the last would
  // decide.
  for (const auto& e : st.elements)
    if (e.image == 8192) lamp = e.state == 0 && e.kind == "icon" && e.width > 0;
  EXPECT_TRUE(lamp) << bench::json(st).dump();
  EXPECT_EQ(st.areas.size(), 2u) << bench::json(st).dump();
  // Each click area names the handler the module gave it and what it answers.
  for (const auto& a : st.areas) EXPECT_TRUE(a.handler != 0 && a.event_mask != 0) << bench::json(a).dump();
  bool variable = false;
  // One match among the variables is enough. The exact comparison holds because a double
  // represents -2500 without rounding.
  for (const auto& v : st.variables) variable |= v.id == 163 && v.value.number == -2500.0;
  EXPECT_TRUE(variable) << bench::json(st).dump();

  auto calls = s.calls();
  ASSERT_TRUE(calls.finished) << calls.cause;
  int updates = 0;
  for (const auto& c : calls.body.calls) updates += c.routine == "gauge_update";
  // Both calls come from the single "update 2" step; the expect, frame and unknown steps must add
  // none.
  EXPECT_EQ(updates, 2) << bench::json(calls.body).dump();
  calls = s.calls();
  EXPECT_TRUE(calls.body.calls.empty()) << "calls are those since the last request";

  auto closed = s.close();
  ASSERT_TRUE(closed.finished) << closed.cause;
  EXPECT_TRUE(closed.body.faults.empty()) << bench::json(closed.body).dump();
  // Closing ends the module's session but leaves the child process alive.
  EXPECT_TRUE(s.running());
}

TEST(ChildClient, AnEndedProcessIsNoAnswerAndAFreshChildStarts) {
  bench::ChildClient s(fixture("hostile_exit0_in_update"), 60, bench_program());
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  ASSERT_TRUE(s.open().finished);
  // The exit code is 0, yet the request still counts as unfinished, because the process went away
  // before it replied.
  auto r = s.step("update");
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(r.cause, "the module ended the process (exit code 0) in the update_routine");
  EXPECT_FALSE(s.running());
  // The same client object starts again after its child has ended. The linkage check passes even
  // though this module ends its process when updated.
  ASSERT_TRUE(s.start(error)) << error;
  auto checked = s.check("linkage", 1, 10);
  ASSERT_TRUE(checked.finished) << checked.cause;
  EXPECT_EQ(checked.body.verdict, "pass");
}

// Frames of one batch come through the frame area one after another: each
// must be the frame of its own step, not one drawn after it.
TEST(ChildClient, EveryFrameOfABatchIsItsOwn) {
  bench::ChildClient s(testing_support::module_path("thrustlamp"), 60, bench_program());
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  ASSERT_TRUE(s.open().finished);
  const std::vector<std::string> states = {"set 163 0", "set 163 -1500", "set 163 -2500"};
  // Reference frames, each requested alone, so no later frame of the same request could have
  // replaced its bytes.
  std::vector<std::vector<uint8_t>> alone;
  for (const std::string& set : states) {
    ASSERT_TRUE(s.step(set).finished);
    ASSERT_TRUE(s.step("update").finished);
    auto r = s.step("frame");
    ASSERT_TRUE(r.finished) << r.cause;
    ASSERT_EQ(r.frames.size(), 1u);
    alone.push_back(r.frames[0].data);
  }
  // Neighbouring frames must differ, or the comparison below could not notice one standing in for
  // the next.
  ASSERT_NE(alone[0], alone[1]);
  ASSERT_NE(alone[1], alone[2]);
  std::vector<bench::ChildClient::StepLine> batch;
  // Three lines for each of three states give nine steps, numbered 1 to 9 from the size before
  // each is added, and three frames.
  for (const std::string& set : states)
    for (const std::string& line : {set, std::string("update"), std::string("frame")})
      batch.push_back({int(batch.size() + 1), line});
  auto r = s.steps("batch", batch, true);
  ASSERT_TRUE(r.finished) << r.cause;
  ASSERT_EQ(r.frames.size(), states.size());
  for (size_t i = 0; i < states.size(); ++i) EXPECT_TRUE(r.frames[i].data == alone[i]) << "frame " << i + 1;
}

TEST(ChildClient, FrameBytesPastTheFrameAreaBreakTheChannel) {
  std::string program = testing_support::environment("ROGUE_CHILD_PROGRAM");
  ASSERT_FALSE(program.empty());
  // The rogue child's mode travels through this process's environment, so it is set before the
  // start. It stays set afterwards, which is why each rogue test sets its own.
  SetEnvironmentVariableA("ROGUE_CHILD", "frame-overrun");
  bench::ChildClient s(fixture("hostile_none"), 600, program);
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  auto r = s.step("frame");
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(r.cause, "the child's reply channel named frame bytes outside the frame area");
  EXPECT_FALSE(s.running());
}

// The Windows parent's write to a child that stops reading is under the
// request's clock too.
TEST(ChildClient, AChildThatStopsReadingTimesOutTheWrite) {
  std::string program = testing_support::environment("ROGUE_CHILD_PROGRAM");
  ASSERT_FALSE(program.empty());
  SetEnvironmentVariableA("ROGUE_CHILD", "deaf");
  bench::ChildClient s(fixture("hostile_none"), 2, program);
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  // The batch must exceed what the channel holds unread, or the write would complete. The step
  // text alone is 9 x 200000 = 1800000 characters.
  std::vector<bench::ChildClient::StepLine> lines;
  for (int i = 1; i <= 200000; ++i) lines.push_back({i, "set 163 1"});
  // The request runs on its own thread so that this one can time it. It uses the client and the
  // lines by reference, so both must outlive it. The 60 s leave ample room over the client's 2 s
  // clock.
  auto answer = std::async(std::launch::async, [&] { return s.steps("big.scn", lines, false); });
  if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "FAIL: the write to a child that stopped reading still blocks after 60 s\n");
    // This ends the whole test program, so no later test runs after such a failure.
    std::_Exit(1);
  }
  auto r = answer.get();
  EXPECT_FALSE(r.finished);
  EXPECT_NE(r.cause.find("it stopped reading the request"), std::string::npos) << r.cause;
  EXPECT_FALSE(s.running());
}

TEST(ChildClient, AChildThatDiesHalfwayThroughARecordHasEnded) {
  std::string program = testing_support::environment("ROGUE_CHILD_PROGRAM");
  ASSERT_FALSE(program.empty());
  SetEnvironmentVariableA("ROGUE_CHILD", "half-record");
  bench::ChildClient s(fixture("hostile_none"), 600, program);
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  // Well before the 600 s a hang would take.
  auto answer = std::async(std::launch::async, [&] { return s.step("update"); });
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // The request would never return, nor the future's destructor.
    std::fprintf(stderr, "FAIL: the request still waits 30 s after its child ended\n");
    std::_Exit(1);
  }
  auto r = answer.get();
  EXPECT_FALSE(r.finished);
  // The cut-off record is reported as the process's end, not as a malformed report. The words name
  // the step that was under way.
  EXPECT_EQ(r.cause, "the module ended the process (exit code 7) during 'update'");
  EXPECT_FALSE(s.running());
}

TEST(ChildClient, ArgumentsAreQuotedSoTheyReadBackUnchanged) {
  // The hard cases are the empty argument, which would vanish unquoted, and backslashes before a
  // quote: a single one at the end of a quoted argument would escape the closing quote.
  const std::wstring cases[] = {L"plain", L"with space", L"", L"dir with space\\", L"trailing\\\\",
                                L"say \"hi\"", L"back\\\"slash", L"\u00fcn\u00efc\u00f6d\u00e9 gauge.gau"};
  for (const std::wstring& arg : cases) {
    // A program name leads because CommandLineToArgvW reads the first argument by different rules;
    // the one under test must come second.
    std::wstring line = L"program " + bench::quote_argument(arg);
    int n = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &n);
    // A lost argument would give 1 and a split one 3 or more, so the count is settled before the
    // second entry is read.
    ASSERT_EQ(n, 2) << host::narrow(line);
    EXPECT_EQ(std::wstring(argv[1]), arg) << host::narrow(line);
    LocalFree(argv);
  }
}

TEST(FaultWords, WindowsMessagesNameTheFileAndExceptionsTheirName) {
  std::string m = host::windows_message(ERROR_BAD_EXE_FORMAT, "x.gau");
  // The system's text for this error has a %1 placeholder, which must have been filled in. The
  // number 193 is sought because the wording depends on the system's language.
  EXPECT_EQ(m.find("%1"), std::string::npos) << m;
  EXPECT_NE(m.find("193"), std::string::npos) << m;
  EXPECT_EQ(host::exception_name(0xc0000005), "access violation (0xc0000005)");
  EXPECT_NE(host::exception_name(0xe0001234).find("software exception 0xe0001234"), std::string::npos);
  EXPECT_EQ(host::exit_code_words(0), "exit code 0");
  // An exit code that is an exception's status is worded as that exception, while 0 stays a plain
  // number.
  EXPECT_EQ(host::exit_code_words(0xc00000fd), "stack overflow (0xc00000fd)");
}

}  // namespace
