// The shapes that are more than a JSON type: values, findings, frames.
#include "wire/reply_shape.h"

#include <cmath>
#include <limits>

#include "wire/protocol.h"
#include "wire/replies.h"

namespace bench::wire {

// The type test must come first, since get_ref throws on a value that is no string; the size is in
// bytes, and exactly `most` still fits.
bool text_fits(const json& v, size_t most) { return v.is_string() && v.get_ref<const std::string&>().size() <= most; }

bool take_value(const json& v, Value& out) {
  if (v.is_number()) {
    out.number = v.get<double>();
    return true;
  }
  if (!text_fits(v, 8)) return false;
  const std::string& word = v.get_ref<const std::string&>();
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (word == "nan") out.number = std::numeric_limits<double>::quiet_NaN();
  else if (word == "inf") out.number = inf;
  else if (word == "-inf") out.number = -inf;
  else return false;
  return true;
}

// JSON has no NaN or infinity and the library would dump them as null, which take_value refuses,
// so they travel as the words it reads back.
json put_value(const Value& v) {
  if (std::isnan(v.number)) return "nan";
  if (std::isinf(v.number)) return v.number > 0 ? "inf" : "-inf";
  return v.number;
}

// {"id": "GB012", "text": "..."}, and nothing else.
bool take_finding(const json& v, Finding& out, const Reading& r) {
  // Two members with both keys present leave no room for a third; each contains goes before its
  // lookup, as a const json must not be indexed by a missing key.
  if (!v.is_object() || v.size() != 2 || !v.contains("id") || !text_fits(v["id"], 8) || !v.contains("text") ||
      !text_fits(v["text"], MAX_REPLY_TEXT))
    return false;
  out.id = v["id"].get<std::string>();
  out.text = v["text"].get<std::string>();
  // Without a catalogue every finding is refused, though `out` is already filled.
  return r.known_finding && r.known_finding(out.id);
}

std::string read_event(const json& j, FrameHead& out) {
  std::string why = from_json(j, out, Reading{});
  if (!why.empty()) return why;
  // A missing side passes, as does 0; -1 gets the same refusal as one too large.
  for (auto [side, value] : {std::pair{"width", out.width}, std::pair{"height", out.height}})
    if (value && (*value < 0 || uint64_t(*value) > MAX_FRAME_SIDE))
      return std::string("a frame's ") + side + " is past the " + std::to_string(MAX_FRAME_SIDE) +
             " pixels the bench takes";
  return "";
}

}  // namespace bench::wire
