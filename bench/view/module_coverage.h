// The Coverage panel's answer: what the module's session reached so far,
// tallied against the parts of its file as `gaugebench coverage` does.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "coverage/reached.h"

namespace bench::view {

// {"summary", "kinds": [{"name", "reached", "total", "percent"}], "gaps",
// "keys"} in the command's words, or {"error"} when the file's parts
// cannot be read.
nlohmann::json coverage_answer(const std::string& module, const bench::Reached& reached);

}  // namespace bench::view
