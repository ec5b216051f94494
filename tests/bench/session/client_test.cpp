// The native parent's client against a child that breaks the protocol on
// purpose: each break is a reply that did not finish, with its cause in
// words, and the parent neither crashes nor waits past its clock.
#include "session/client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A module file whose name tells the rogue child what to break.
std::string module_named(const std::string& mode) {
  // A folder of this run's own, made once and removed at the end.
  static const struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "gaugebench-client-test-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  const std::filesystem::path& dir = folder.path;
  std::string path = (dir / (mode + ".gau")).string();
  std::ofstream(path) << "rogue";
  return path;
}

// The requests the cases make, each through its typed call.
bench::Outcome check(bench::ChildClient& s) { return s.check("lifecycle", 1, 10); }
bench::Outcome state(bench::ChildClient& s) { return s.state(); }
bench::Outcome draw(bench::ChildClient& s) { return s.draw(); }

TEST(NativeClient, EveryBrokenRecordIsACauseInWords) {
  struct Case {
    const char* mode;
    bench::Outcome (*request)(bench::ChildClient&);
    std::string cause;
  } cases[] = {
      {"wrong-type", check, "the child's report was malformed: verdict is not a text"},
      {"missing-member", state, "the child's report was malformed: elements has a record without its kind"},
      // A finding is of a kind the bench knows, and has its words.
      {"unknown-id", check, "the child's report was malformed: causes is not a list of findings"},
      {"bare-cause", check, "the child's report was malformed: causes is not a list of findings"},
      {"huge-length", state, "the child's reply channel carried a bad record length"},
      {"huge-frame", draw, "the child's report was malformed: a frame's width is past the 4096 pixels"},
      {"frame-overrun", draw, "the child's reply channel named frame bytes outside the frame area"},
      {"half-record", state, "the module ended the process (exit code 7) during 'state'"},
      {"many-events", draw, "the module's process sent more than the bench takes in one reply (65536 frames and events)"},
      // Each field is read to its end and no further: the cause is the
      // 320 bytes of its field, the place the 160 of its.
      {"no-nul", state, std::string(320, 'A')},
  };
  for (const Case& c : cases) {
    bench::ChildClient s(module_named(c.mode), 20, ROGUE_CHILD_PROGRAM);
    std::string error;
    ASSERT_TRUE(s.start(error)) << c.mode << ": " << error;
    bench::Outcome r = c.request(s);
    EXPECT_FALSE(r.finished) << c.mode;
    EXPECT_NE(r.cause.find(c.cause), std::string::npos) << c.mode << ": " << r.cause;
    EXPECT_FALSE(s.running()) << c.mode;
    EXPECT_LT(r.cause.size(), 1000u) << c.mode << ": the cause runs past its fields";
  }
}

// A child that stops reading: the parent's write of a large batch is
// under the request's clock, and the request ends in words instead of
// blocking. The upper bound catches a write that never returns, with room
// for a loaded machine.
TEST(NativeClient, AChildThatStopsReadingTimesOutTheWrite) {
  bench::ChildClient s(module_named("deaf"), 2, ROGUE_CHILD_PROGRAM);
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  std::vector<bench::ChildClient::StepLine> lines;
  for (int i = 1; i <= 200000; ++i) lines.push_back({i, "set 163 1"});
  auto started = std::chrono::steady_clock::now();
  auto r = s.steps("big.scn", lines, false);
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(r.hung);
  EXPECT_NE(r.cause.find("it stopped reading the request"), std::string::npos) << r.cause;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_FALSE(s.running());
}

// The file an expect frame step is compared with (or written to, with
// --update-frames) is the parent's reading of the scenario, never a name
// the child sends.
TEST(NativeClient, AnExpectedFrameOfNoExpectStepIsRefused) {
  bench::ChildClient s(module_named("foreign-frame"), 20, ROGUE_CHILD_PROGRAM);
  s.accept_frames(true);
  std::string error;
  ASSERT_TRUE(s.start(error)) << error;
  auto r = s.steps("/nonexistent/scenario.scn", {{1, "update"}}, false);
  EXPECT_FALSE(r.finished);
  EXPECT_NE(r.cause.find("the child's report was malformed: an expected frame of no expect frame step"), std::string::npos)
      << r.cause;
  EXPECT_TRUE(r.judged.empty());
}

}  // namespace
