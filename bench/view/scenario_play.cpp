// A loaded scenario played on the live module, and the recording saved
// with expect pixel and expect frame steps.
#include <cctype>
#include <utility>

#include "pictures/png.h"
#include "scenario/scenario.h"
#include "view/base64.h"
#include "view/live_gauge.h"

namespace bench::view {

using nlohmann::json;

// Runs scenario steps on the live module and writes the recording back out as a scenario. Playing
// checks every line, and that each reference it names was kept, before the first step runs, so a
// refused batch leaves the module untouched. The accepted steps then go through run_job as one
// job, and their failures come back in a list beside the result. Saving reads the frame last
// shown. The references and the shown state are used under `mutex_`, which play does not hold
// while the job runs.
json LiveGauge::play(const std::vector<std::string>& lines) {
  std::vector<std::string> batch;
  std::string scenario = "page";  // beside which the references lie
  for (size_t i = 0; i < lines.size(); ++i) {
    Step step;
    std::string error;
    if (!parse_scenario_line(lines[i], step, error))
      return {{"ok", false}, {"error", "step " + std::to_string(i + 1) + ": " + error}};
    if (step.kind == Step::EXPECT && step.expect == Step::FRAME_FILE) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!references_.has(step.file))
        return {{"ok", false}, {"error", "step " + std::to_string(i + 1) + ": the page has no reference '" +
                                          step.file.substr(0, 100) + "'; load the PNG with the scenario, or let "
                                          "gaugebench run judge it beside the scenario"}};
      scenario = references_.scenario();
    }
    batch.push_back(format_step(step));
  }
  auto failures = std::make_shared<std::vector<StepFailure>>();
  json r = run_job(
      [this, batch, failures, scenario] {
        // The path holds for this batch only and is put back after it, so that later jobs do not
        // look for files beside these references.
        driver_.set_scenario_path(scenario);
        json done = perform(batch, failures.get());
        driver_.set_scenario_path("page");
        return done;
      },
      batch.empty() ? "frame" : batch.back());
  r["failures"] = json::array();
  for (const StepFailure& f : *failures) {
    json one = {{"step", f.line - 1}, {"text", f.text}};
    std::vector<uint8_t> png;
    std::string unused;
    // A failure with no diff picture, or one that does not encode, is still listed with its text.
    if (!f.diff.rgba.empty() && encode_png(f.diff, png, unused)) {
      one["diff"] = base64(png.data(), png.size());
      one["diff_name"] = f.diff_name;
    }
    r["failures"].push_back(one);
  }
  // A failed expectation is the step's mark, not an error of the page.
  std::lock_guard<std::mutex> lock(mutex_);
  // A module that has stopped keeps its error, even when expectations failed too.
  if (!failures->empty() && shown_.stopped.empty()) {
    r.erase("error");
    r["ok"] = true;
  }
  return r;
}

json LiveGauge::keep_reference(const std::string& name, const std::vector<uint8_t>& png) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string why;
  if (!references_.keep(name, png, why)) return {{"ok", false}, {"error", why}};
  return {{"ok", true}};
}

std::string LiveGauge::saved_stem() const {
  // With no separator, npos + 1 wraps to 0 and the whole path is the name. "gauges/My Fuel.dll"
  // gives "My_Fuel".
  std::string name = path_.substr(path_.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind('.'));
  std::string safe;
  for (char c : name) safe += std::isalnum(uint8_t(c)) || c == '-' || c == '_' ? c : '_';
  return safe.empty() ? "gauge" : safe;
}

json LiveGauge::saved(bool expect, const std::vector<std::pair<int, int>>& pixels, bool frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  const host::Frame& f = shown_frame_;
  json out = {{"name", saved_stem() + ".scn"}};
  // Only pixels or a frame need a picture: the plain recording can be saved from a stopped module
  // too.
  if ((!pixels.empty() || frame) && (!shown_.stopped.empty() || f.width == 0))
    return {{"error", "the module shows no frame to expect: " + (shown_.stopped.empty() ? "none is drawn" : shown_.stopped)}};
  std::string text = scenario_text(expect);
  Step step;
  step.kind = Step::EXPECT;
  for (auto [x, y] : pixels) {
    if (x < 0 || y < 0 || x >= f.width || y >= f.height)
      return {{"error", "pixel " + std::to_string(x) + "," + std::to_string(y) + " lies outside the " +
                            std::to_string(f.width) + " x " + std::to_string(f.height) + " frame"}};
    step.expect = Step::PIXEL;
    step.x = x;
    step.y = y;
    // The colour comes from the same frame that is encoded below, under one lock, so the pixel
    // steps and the PNG agree.
    step.colour = f.pixel(x, y);
    text += format_step(step) + "\n";
  }
  if (frame) {
    std::vector<uint8_t> png;
    std::string error;
    if (!encode_png(f, png, error)) return {{"error", "the bench could not write the frame as PNG: " + error}};
    step.expect = Step::FRAME_FILE;
    step.file = saved_stem() + ".png";
    text += format_step(step) + "\n";
    out["png"] = base64(png.data(), png.size());
    out["png_name"] = step.file;
  }
  out["scenario"] = text;
  return out;
}

}  // namespace bench::view
