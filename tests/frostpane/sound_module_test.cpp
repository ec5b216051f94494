// Holding GaugeSound: loads and frees balance, a reference the host holds
// itself is never taken away, TerminateSounds once per release, and a
// missing module or export calls nothing.
#include "frostpane_fixture.h"

namespace {

using namespace frostpane_tests;

// Successful loads minus frees of the gauge since `mark`.
int references_taken(size_t mark = 0) {
  // A failed load takes no reference and is not counted, and GetModuleHandleA takes none either.
  // Two good loads and one free give 1, and 0 means the gauge holds nothing.
  int n = 0;
  for (size_t i = mark; i < library_calls().size(); ++i) {
    const LibraryCall& c = library_calls()[i];
    if (c.routine == "LoadLibraryA" && c.module) ++n;
    if (c.routine == "FreeLibrary") --n;
  }
  return n;
}

TEST_F(Frostpane, OneCycleLoadsAtSetUpAndUnloadsAtRelease) {
  host.install();
  EXPECT_NE(sound_loaded(), nullptr);
  EXPECT_EQ(count_calls("LoadLibraryA"), 1);
  // Sends two evaluations and a reset after set-up; the module is already loaded, so the load
  // count must stay at 1.
  services({6, 6, 10});
  EXPECT_EQ(count_calls("LoadLibraryA"), 1) << "found, not loaded again";
  host.kill();
  EXPECT_EQ(sound_loaded(), nullptr);
  EXPECT_EQ(references_taken(), 0);
  for (const LibraryCall& c : library_calls())
    if (c.routine != "GetProcAddress") {
      // Free records carry no name, and the load and find records must name GaugeSound. Lookups
      // are left out because their name is that of the export.
      EXPECT_EQ(c.name, c.routine == "FreeLibrary" ? "" : "GaugeSound");
    }
}

TEST_F(Frostpane, ReleaseFindsCallsTerminateSoundsThenFrees) {
  host.install();
  size_t mark = library_calls().size();
  host.kill();
  std::vector<std::string> seen;
  for (size_t i = mark; i < library_calls().size(); ++i)
    seen.push_back(library_calls()[i].routine + " " + library_calls()[i].name);
  // TerminateSounds must be looked up before the free, since the free may unload the code it lives
  // in. The last entry ends in a space because a free is recorded without a name.
  EXPECT_EQ(seen, (std::vector<std::string>{"GetModuleHandleA GaugeSound", "GetProcAddress TerminateSounds",
                                            "FreeLibrary "}));
}

TEST_F(Frostpane, AReferenceTheHostHoldsSurvivesTwoCycles) {
  // This load does not pass through the gauge's patched slots, so it is not recorded and does not
  // count in references_taken.
  HMODULE own = LoadLibraryA("GaugeSound");
  ASSERT_NE(own, nullptr);
  // Points at a counter inside the module itself. It is volatile because the module changes it
  // behind the compiler's back, and it stays readable because the test's own reference keeps the
  // module loaded.
  auto* terminate_calls = reinterpret_cast<volatile int32_t*>(GetProcAddress(own, "terminate_calls"));
  ASSERT_NE(terminate_calls, nullptr);
  struct Cycle {
    std::vector<uint32_t> services;
  };
  int cycle = 0;
  // The module stays loaded between the cycles, so its counter goes on from 1 to 2 and can be
  // compared with the cycle number.
  for (const Cycle& c : {Cycle{{4, 6, 6, 10, 12}}, Cycle{{4, 6, 12}}}) {
    ++cycle;
    SCOPED_TRACE(cycle);
    for (uint32_t n : c.services) host.service(n);
    ASSERT_EQ(sound_loaded(), own) << "the host's own reference was taken away";
    EXPECT_EQ(*terminate_calls, cycle) << "TerminateSounds once per release";
  }
  EXPECT_EQ(references_taken(), 0);
  // With the gauge balanced at 0, dropping the test's own reference must unload the module.
  FreeLibrary(own);
  EXPECT_EQ(sound_loaded(), nullptr) << "the gauge holds nothing after its releases";
}

// After a release, set-up makes no library call at all; it is the following evaluation that finds
// the module gone and loads it. The release after that must balance again.
TEST_F(Frostpane, SetUpAfterAReleaseLoadsNothingAndEvaluationLoadsAgain) {
  services({4, 6, 12});
  ASSERT_EQ(sound_loaded(), nullptr);
  size_t mark = library_calls().size();
  host.install();
  EXPECT_EQ(library_calls().size(), mark) << "a handle is still held from before";
  EXPECT_EQ(sound_loaded(), nullptr);
  host.update();
  EXPECT_NE(sound_loaded(), nullptr);
  host.kill();
  EXPECT_EQ(sound_loaded(), nullptr);
  EXPECT_EQ(references_taken(), 0);
}

TEST_F(Frostpane, AModuleThatCannotBeLoadedIsTriedAgainAtEachEvaluation) {
  // The gauge is loaded by now but has not been set up, so the search path can still be changed
  // before its first attempt.
  find_sound(Sound::ABSENT);
  services({4, 6, 6});
  EXPECT_EQ(sound_loaded(), nullptr);
  // One attempt at set-up and one at each of the two evaluations make 3, so a failure is not
  // remembered.
  EXPECT_EQ(count_calls("LoadLibraryA"), 3);
  find_sound(Sound::FULL);
  host.update();
  EXPECT_NE(sound_loaded(), nullptr);
  host.kill();
  EXPECT_EQ(sound_loaded(), nullptr);
  EXPECT_EQ(references_taken(), 0);
}

// Runs the same test once with no module to find and once with the build that lacks the
// TerminateSounds export.
class WithoutTerminateSounds : public Frostpane, public testing::WithParamInterface<Sound> {
 protected:
  void SetUp() override { open(GetParam()); }
};

TEST_P(WithoutTerminateSounds, FrostWorksAndReleaseCallsNothing) {
  host.install();
  weather(-20.0, 4000.0);
  host.update();
  EXPECT_EQ(shown(), 1.0);
  host.update();
  host.reset();
  EXPECT_EQ(shown(), 0.0);
  host.kill();  // a call through null would be a host fault
  // Holds for both cases: the module without the export is still freed, though there was nothing
  // to call in it.
  EXPECT_EQ(sound_loaded(), nullptr);
  EXPECT_EQ(references_taken(), 0);
  if (GetParam() == Sound::MUTE) {
    // The export was looked up once at the release, which shows that the mute build really reached
    // the missing-export case.
    ASSERT_EQ(count_calls("GetProcAddress"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Frostpane, WithoutTerminateSounds, testing::Values(Sound::ABSENT, Sound::MUTE),
                         [](const testing::TestParamInfo<Sound>& i) {
                           // The returned text becomes part of the test name, where letters,
                           // digits and underscores are allowed and each name must be distinct.
                           return i.param == Sound::ABSENT ? std::string("GaugeSoundAbsent")
                                                           : std::string("ExportMissing");
                         });

}  // namespace
