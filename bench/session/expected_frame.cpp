// The reference read, compared pixel by pixel, and the difference drawn.
#include "session/expected_frame.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "modfile/file_io.h"
#include "pictures/png.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace bench {

// Judges one frame in stages, each of which can settle the outcome: the path must stay in the
// scenario's folder, the file must exist, decode as a PNG and have the frame's size, and then the
// pixels are compared. judge_frame returns at the first stage that fails, so `diff` is drawn only
// for pictures of one size with unequal pixels. diff_path works on the text alone, and a dot in a
// folder name is no extension there: "a.b/lamp" gives "a.b/lamp.diff.png".
std::string diff_path(const std::string& path) {
  size_t dot = path.rfind('.'), slash = path.find_last_of("/\\");
  bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? path.substr(0, dot) : path) + ".diff.png";
}

bool in_scenario_folder(const std::string& scenario, const std::string& path, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code e;
  fs::path folder = modfile::utf8_path(scenario).parent_path();
#ifdef _WIN32
  // canonical does not follow Windows links here, so none is taken below
  // the folder.
  fs::path at = folder.empty() ? fs::path(".") : folder;
  // One component at a time, since a link in the middle redirects everything after it. A component
  // that does not exist yet has no attributes and passes, so a reference still to be written is
  // allowed.
  for (const fs::path& step : modfile::utf8_path(path).lexically_relative(at)) {
    at /= step;
    DWORD a = GetFileAttributesW(at.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
      why = "'" + path + "' goes through a link ('" + modfile::utf8_of(at) +
            "') that may lead out of the scenario's folder; put the PNG in that folder itself, not behind a link";
      return false;
    }
  }
#endif
  fs::path real_folder = fs::canonical(folder.empty() ? fs::path(".") : folder, e);
  // The PNG may not exist yet, which weakly_canonical accepts; the folder must. After a failed
  // first call the second is skipped, so that `e` keeps the first error.
  fs::path real = e ? fs::path() : fs::weakly_canonical(modfile::utf8_path(path), e);
  if (e) {
    why = "cannot follow '" + path + "' to where it lies: " + e.message();
    return false;
  }
  // Compared by component, not by text, so that folder /s/a does not take in /s/ab/x.png.
  // Something must be left over after the folder, so the folder itself is refused.
  auto [end, inside] = std::mismatch(real_folder.begin(), real_folder.end(), real.begin(), real.end());
  if (end == real_folder.end() && inside != real.end()) return true;
  why = "'" + path + "' leads out of the scenario's folder through a link (to '" + modfile::utf8_of(real) +
        "'); put the PNG in that folder itself, not behind a link";
  return false;
}

FrameJudgement judge_frame(const std::string& scenario, int line, const std::string& file, const host::Frame& got) {
  FrameJudgement j;
  j.line = line;
  j.file = file;
  // Without a slash, npos + 1 wraps to 0 and the folder is empty; otherwise the slash is kept for
  // the join below.
  std::string dir = scenario.substr(0, scenario.find_last_of("/\\") + 1);
  // The parser took only a relative name with no '..' in it.
  j.path = dir + file;
  j.got = got;
  std::string outside;
  if (!in_scenario_folder(scenario, j.path, outside)) {
    j.outcome = FrameJudgement::unreadable;
    j.failure = outside;
    return j;
  }
  std::error_code ec;
  if (!std::filesystem::exists(modfile::utf8_path(j.path), ec)) {
    j.outcome = FrameJudgement::missing;
    j.failure = file + " does not exist yet: gaugebench run --update-frames writes it from this frame";
    return j;
  }
  host::Frame want;
  std::string error;
  if (!read_png(j.path, want, error)) {
    j.outcome = FrameJudgement::unreadable;
    j.failure = error;
    return j;
  }
  // Sizes come first because the loop below uses one index for both pictures.
  if (want.width != got.width || want.height != got.height) {
    j.outcome = FrameJudgement::differs;
    j.failure = "the frame is " + std::to_string(got.width) + " x " + std::to_string(got.height) + ", " + file +
                " is " + std::to_string(want.width) + " x " + std::to_string(want.height) +
                " (--update-frames takes this frame as the reference)";
    return j;
  }
  if (want.rgba == got.rgba) return j;
  // Where they differ in full colour on the frame dimmed to a third.
  j.outcome = FrameJudgement::differs;
  j.diff.width = got.width;
  j.diff.height = got.height;
  j.diff.rgba.resize(got.rgba.size());
  size_t differing = 0, first = got.rgba.size();
  for (size_t i = 0; i < got.rgba.size(); ++i) {
    uint32_t g = got.rgba[i];
    if (g != want.rgba[i]) {
      ++differing;
      first = std::min(first, i);
      j.diff.rgba[i] = 0xffff00ffu;  // magenta, opaque
    } else {
      // Red is in the low byte. Each channel is divided alone, so none spills into the next:
      // 0xff306090 becomes 0xff102030.
      uint32_t r = (g & 0xff) / 3, gr = (g >> 8 & 0xff) / 3, b = (g >> 16 & 0xff) / 3;
      j.diff.rgba[i] = 0xff000000u | b << 16 | gr << 8 | r;
    }
  }
  char where[160];
  // Pixels lie row by row: in a frame 100 wide, index 205 is x 5, y 2.
  int x = int(first % size_t(got.width)), y = int(first / size_t(got.width));
  std::snprintf(where, sizeof where, " in %zu pixel%s (the first at %d,%d is %06x, expected %06x)", differing,
                differing == 1 ? "" : "s", x, y, got.pixel(x, y), want.pixel(x, y));
  j.failure = "the frame differs from " + file + where + "; " + diff_path(file) + " shows where";
  return j;
}

}  // namespace bench
