// The options given anywhere on the command line: --no-sandbox, and
// those that bound every box (--box-memory, --box-processes, --box-cpus,
// --box-disk and --require-limits).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bench {

// Takes them out of `args` (argv without its end null) into
// sandbox_wanted() and box_limits(); false with one sentence in `error`
// for a bad value.
bool take_box_options(std::vector<char*>& args, std::string& error);

// What bounds a box here and at what values, for --json reports: null
// for a module run outside the sandbox.
nlohmann::json limits_json();

// The lines of --help that tell the box's, made from their table.
std::string box_options_help();

}  // namespace bench
