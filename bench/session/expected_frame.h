// An `expect frame` step's frame against the author's PNG, judged in the
// parent, which alone reads the author's files: the same, different (with
// a picture of where), or no reference yet.
#pragma once

#include <string>

#include "host/frame.h"

namespace bench {

// One expect frame step's frame and what its reference says.
struct FrameJudgement {
  int line = 0;
  std::string file;  // as the scenario names it
  std::string path;  // where it is, beside the scenario
  host::Frame got;
  enum Outcome { same, differs, missing, unreadable } outcome = same;
  std::string failure;  // what is wrong, unless the same (the line is `line`)
  host::Frame diff;     // where they differ, when of one size
};

// Judges `got` against the PNG `file` names beside `scenario`.
FrameJudgement judge_frame(const std::string& scenario, int line, const std::string& file, const host::Frame& got);

// Where the picture of a difference goes: "lamp.png" -> "lamp.diff.png".
std::string diff_path(const std::string& path);

// Whether `path`, with every link in it followed, lies in the folder of
// `scenario`; false with why when a link leads it out. Checked before a
// reference is read and again before one is written.
bool in_scenario_folder(const std::string& scenario, const std::string& path, std::string& why);

}  // namespace bench
