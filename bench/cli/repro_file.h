// Where check writes a failing check's repro scenario, and the writing.
#pragma once

#include <functional>
#include <string>

namespace bench {

// The folder --repro names: made when missing; false with what is wrong
// with it when it is no folder this user can write in.
bool usable_repro_folder(const std::string& dir, std::string& why);

// Writes the text for its path as MODULE-STEM.CHECK.scn into `dir`, or, with
// no `dir`, beside the module when its folder is the user's own and holds
// no link; else into ${XDG_CACHE_HOME:-~/.cache}/gaugebench/repro/HASH/,
// else into a fresh private folder in the temp folder. Never through a
// link. `path` is where it went; false with why.
bool write_repro(const std::string& module, const std::string& check, const std::string& dir,
                 const std::function<std::string(const std::string& path)>& text,
                 std::string& path, std::string& why);

}  // namespace bench
